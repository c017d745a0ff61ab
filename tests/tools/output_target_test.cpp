// Where the host writes: which existing nodes are written into, replaced or
// refused, and how symbolic links are followed. Devices are only looked
// at, never written.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "OutputTarget.h"
#include "TempOutput.h"

namespace {

// A scratch folder, deleted with its contents at the end. The operator only joins strings: an
// empty name gives the folder with a trailing slash, and ".." parts stay as written.
class Folder {
 public:
  Folder() {
    char pattern[] = "/tmp/output-target-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~Folder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

OutputKind KindOfPath(const char* path) {
  // lstat describes the node itself, so a symbolic link would be judged as a link and not as its
  // target.
  struct stat info {};
  EXPECT_EQ(lstat(path, &info), 0) << path;
  return OutputKindOf(&info);
}

TEST(OutputTarget, DevicesAndFifosAreWrittenIntoAndOtherNodesRefused) {
  Folder folder;
  std::ofstream(folder / "book.xlsx") << "old";
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  // Null stands for a path where nothing exists yet.
  EXPECT_EQ(OutputKindOf(nullptr), OutputKind::kNewFile);
  EXPECT_EQ(KindOfPath((folder / "book.xlsx").c_str()), OutputKind::kReplaceFile);
  EXPECT_EQ(KindOfPath("/dev/null"), OutputKind::kStream);
  // The fifo is only looked at: opening it for writing would block until a reader came.
  EXPECT_EQ(KindOfPath((folder / "fifo").c_str()), OutputKind::kStream);
  EXPECT_EQ(KindOfPath((folder / "").c_str()), OutputKind::kRefused);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = folder / "socket";
  // Strictly less, so that a zero from the initialised address is left after the name, which copy
  // does not terminate.
  ASSERT_LT(name.size(), sizeof(address.sun_path));
  name.copy(address.sun_path, name.size());
  // Binding is what creates the socket's node in the folder.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  EXPECT_EQ(KindOfPath(name.c_str()), OutputKind::kRefused);
  close(sock);
}

TEST(OutputTarget, LinksAreFollowedToWhatTheyName) {
  Folder folder;
  std::ofstream(folder / "book.xlsx") << "old";
  chmod((folder / "book.xlsx").c_str(), 0640);
  ASSERT_EQ(mkdir((folder / "sub").c_str(), 0700), 0);
  // A relative link counts from the folder that holds it, here sub, so this names the book one
  // level up.
  ASSERT_EQ(symlink("../book.xlsx", (folder / "sub/relative").c_str()), 0);
  ASSERT_EQ(symlink((folder / "sub/relative").c_str(), (folder / "chain").c_str()), 0);
  ASSERT_EQ(symlink("missing.xlsx", (folder / "dangling").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", (folder / "null").c_str()), 0);
  ASSERT_EQ(symlink("loop", (folder / "loop").c_str()), 0);
  ASSERT_EQ(symlink("sub", (folder / "folder").c_str()), 0);

  OutputTarget target;
  std::string error;
  ASSERT_TRUE(ResolveOutput(folder / "chain", target, error)) << error;
  // The walk goes from chain to sub/relative to ../book.xlsx, joined to sub. The ".." is kept,
  // because cutting it out of the text can name another file when the folder before it is itself a
  // link.
  EXPECT_EQ(target.path, folder / "sub/../book.xlsx");
  EXPECT_EQ(target.kind, OutputKind::kReplaceFile);
  EXPECT_EQ(target.mode, 0640u);

  ASSERT_TRUE(ResolveOutput(folder / "dangling", target, error)) << error;
  // The new file belongs where the link points, not in the link's place.
  EXPECT_EQ(target.path, folder / "missing.xlsx");
  EXPECT_EQ(target.kind, OutputKind::kNewFile);

  ASSERT_TRUE(ResolveOutput(folder / "null", target, error)) << error;
  // For a stream the path stays the link as given, unlike the two cases above.
  EXPECT_EQ(target.path, folder / "null");
  EXPECT_EQ(target.kind, OutputKind::kStream);

  ASSERT_TRUE(ResolveOutput("bare.xlsx", target, error)) << error;
  EXPECT_EQ(target.kind, OutputKind::kNewFile);

  const struct {
    std::string output;
    const char* reason;
  } refused[] = {
      {folder / "loop", "Too many levels of symbolic links"},
      {folder / "folder", "Is a directory"},
      {folder / "sub/", "Is a directory"},
      {folder / "book.xlsx/x.xlsx", "Not a directory"},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(ResolveOutput(c.output, target, error)) << c.output;
    // The reasons are the system's own texts for ELOOP, EISDIR and ENOTDIR.
    EXPECT_EQ(error, c.reason) << c.output;
  }
}

// A replaced file passes on its permission bits only: its set-user-ID,
// set-group-ID and sticky bits would otherwise pass to a file owned by
// whoever runs the conversion.
TEST(OutputTarget, ReplacedFileKeepsOnlyItsPermissionBits) {
  Folder folder;
  const std::string book = folder / "book.xlsx";
  std::ofstream(book) << "old";
  // Set by chmod because the mode of a newly created file depends on the umask.
  ASSERT_EQ(chmod(book.c_str(), 07755), 0);
  OutputTarget target;
  std::string error;
  ASSERT_TRUE(ResolveOutput(book, target, error)) << error;
  EXPECT_EQ(target.mode, 0755u);

  // The commit holds to the same bits whatever mode it is handed.
  for (const mode_t given : {mode_t{07755}, mode_t{04640}, mode_t{0600}}) {
    TempOutput temp;
    ASSERT_TRUE(temp.Create(TempPatternBeside(book), error)) << error;
    ASSERT_TRUE(temp.Commit(book, &given, error)) << error;
    struct stat info {};
    ASSERT_EQ(stat(book.c_str(), &info), 0);
    // The mask 07777 lets a leftover special bit show up as a mismatch. Handed 04640, the commit
    // must leave 0640, although the file it replaces has 0755 from the turn before: the bits come
    // from the argument, not from the old file.
    EXPECT_EQ(info.st_mode & 07777, given & 0777) << std::oct << given;
  }
}

}  // namespace
