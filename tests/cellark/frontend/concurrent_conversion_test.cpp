// Two converters, each with its own document, on two threads at once: each
// workbook is the one its document gives when converted alone.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <cellark/CGRDXConverter.h>

#include <sheetwright/package_step.h>

#include "support/prerequisite.h"
#include "support/test_paths.h"

namespace {

using namespace TABULON_NAMESPACE;

// Runs one open, convert and close on a converter of its own, so concurrent calls share no
// converter object. A failed open skips the conversion and its code is returned; the close runs
// either way and its result is not looked at.
int Convert(const std::string& pdf, const std::string& out) {
  CGRDXConverter converter;
  PWDTYPE pwd = PWD_NONE;
  int r = converter.GRDX_OpenPDFFile(pdf.c_str(), pwd, 0, nullptr);
  if (r == GRDX_OK) r = converter.GRDX_ConvertToExcel(0, out.c_str(), "");
  converter.GRDX_ClosePDFFile();
  return r;
}

// The workbook's parts that hold what was converted (its properties carry
// the time it was made, as do the zip entries), concatenated by name.
std::string Contents(const std::string& workbook) {
  std::string all;
  std::vector<std::string> names = {"xl/workbook.xml", "xl/styles.xml", "xl/sharedStrings.xml"};
  for (int n = 1; n < 1000; ++n) {
    const std::string sheet = "xl/worksheets/sheet" + std::to_string(n) + ".xml";
    std::string part;
    // Sheets are probed upward from 1 and the first number that cannot be read ends the list, so a
    // workbook with sheet1 and sheet2 stops at n = 3.
    if (!sheetwright::ReadPackagePart(workbook, sheet, part)) break;
    names.push_back(sheet);
  }
  for (const std::string& name : names) {
    std::string part;
    // An unreadable part is recorded rather than skipped, so a part present in one workbook and
    // absent in the other shows up as a difference.
    if (!sheetwright::ReadPackagePart(workbook, name, part)) part = "(none)";
    all += name + "\n" + part + "\n";
  }
  return all;
}

// Atomic because both threads may be inside Count at the same moment.
std::atomic<int> g_reports{0};
void Count(int, int) { g_reports.fetch_add(1); }

class ConcurrentConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps simultaneous runs of the test program out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() / ("concurrent-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string Out(const std::string& name) const { return (folder_ / name).string(); }
  std::filesystem::path folder_;
};

TEST_F(ConcurrentConversion, TwoDocumentsOnTwoThreadsGiveTheirOwnWorkbooks) {
  const std::vector<std::string> pdfs = {testkit::CorpusFile("tables/camelot/mexican_towns.pdf"),
                                         testkit::CorpusFile("tables/tabula-java/argentina_diputados_voting_record.pdf")};
  for (const std::string& pdf : pdfs) TESTKIT_REQUIRE(testkit::ExistingPath(pdf));
  // The process-wide callback, called from both threads.
  CGRDXConverter setter;
  // The setter takes the address of a variable holding the function's address, not the function's
  // address itself. The variable stays alive until the callback is cleared below.
  long callback = reinterpret_cast<long>(&Count);
  setter.GRDX_SetCallBack(&callback);

  std::vector<std::string> alone;
  for (size_t i = 0; i < pdfs.size(); ++i) {
    const std::string out = Out("alone" + std::to_string(i) + ".xlsx");
    ASSERT_EQ(Convert(pdfs[i], out), GRDX_OK) << pdfs[i];
    alone.push_back(Contents(out));
    // Guards the later comparison: two workbooks with nothing but "(none)" parts would also
    // compare equal.
    ASSERT_NE(alone.back().find("<sheetData>"), std::string::npos) << alone.back().substr(0, 200);
  }
  // Reads the baseline and zeroes the counter in one step, so the threaded phase counts from 0.
  const int reportsAlone = g_reports.exchange(0);
  EXPECT_GT(reportsAlone, 0);

  // Several rounds on each thread, so that the conversions overlap.
  constexpr int kRounds = 3;
  // Sized before any thread starts. Each thread appends only to its own element, so no lock is
  // needed.
  std::vector<std::vector<int>> results(pdfs.size());
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  for (size_t i = 0; i < pdfs.size(); ++i) {
    // The index is captured by value because the loop changes it while threads run; what is
    // captured by reference outlives them through the joins.
    threads.emplace_back([&, i] {
      // Each thread checks in and then waits for the other, so neither can work through its rounds
      // before the second has started.
      ready.fetch_add(1);
      while (ready.load() < static_cast<int>(pdfs.size())) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        results[i].push_back(
            Convert(pdfs[i], Out("thread" + std::to_string(i) + "-" + std::to_string(round) + ".xlsx")));
      }
    });
  }
  // Joining comes first: the results may then be read, and no conversion is running when the
  // callback is cleared.
  for (std::thread& t : threads) t.join();
  setter.GRDX_SetCallBack(nullptr);

  // One round converts both documents once, as the baseline did; a baseline of 10 reports must
  // therefore become 30.
  EXPECT_EQ(g_reports.load(), kRounds * reportsAlone);
  for (size_t i = 0; i < pdfs.size(); ++i) {
    SCOPED_TRACE(pdfs[i]);
    for (int round = 0; round < kRounds; ++round) {
      EXPECT_EQ(results[i][static_cast<size_t>(round)], GRDX_OK);
      const std::string contents = Contents(Out("thread" + std::to_string(i) + "-" + std::to_string(round) + ".xlsx"));
      // Comparing inside EXPECT_TRUE keeps two whole workbooks of XML out of the failure message.
      EXPECT_TRUE(contents == alone[i]) << "round " << round << ": the workbook differs from the one made alone";
    }
  }
}

}  // namespace
