#include "ZipEntryCompressor.h"

#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dynload/library_on_demand.h"

namespace tabulon_tool {
namespace {

constexpr std::size_t kJoinBelow = std::size_t{64} << 10;  // small writes share one job
constexpr std::size_t kDeflateOut = std::size_t{64} << 10;
constexpr std::size_t kLargestGuess = std::size_t{32} << 20;  // a larger part is deflated as it comes
constexpr std::size_t kGuessesKept = 4;                        // written parts no entry has taken yet
// Threads deflating parts side by side (the first also writes the zip):
// even a small workbook's parts cost more to deflate one after another
// than to write.
constexpr std::size_t kLanes = 2;
// How long an idle thread looks for its next job before it sleeps: waking
// a sleeping one costs more than the wait between a workbook's parts.
constexpr auto kIdleSpin = std::chrono::microseconds(300);

// Only with a processor to spare for each thread: otherwise a spinning one
// takes time from the thread writing the parts.
bool SpinWhenIdle() {
  static const bool spare = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
    return static_cast<std::size_t>(CPU_COUNT(&set)) > kLanes;
  }();
  return spare;
}

std::optional<MinizipEntryCalls> FindMinizipCalls() {
  // The library libxlsxwriter loaded; looked up through its own handle, so
  // the names the tool exports itself are not what comes back.
  void* library = dynload::OpenLibrary("libminizip.so.1");
  if (library == nullptr) return std::nullopt;
  MinizipEntryCalls calls;
  const bool found = dynload::FindEntry(library, "zipOpen", calls.open) &&
                     dynload::FindEntry(library, "zipOpenNewFileInZip4_64", calls.openEntry) &&
                     dynload::FindEntry(library, "zipWriteInFileInZip", calls.write) &&
                     dynload::FindEntry(library, "zipCloseFileInZip", calls.closeEntry) &&
                     dynload::FindEntry(library, "zipCloseFileInZipRaw64", calls.closeRawEntry) &&
                     dynload::FindEntry(library, "zipClose", calls.close);
  if (!found) return std::nullopt;
  return calls;
}

// The zlib settings minizip deflates an entry with.
struct Settings {
  int level, windowBits, memLevel, strategy;
  bool operator==(const Settings&) const = default;
};

Settings SettingsOf(const ZipEntryArguments& a) { return {a.level, a.windowBits, a.memLevel, a.strategy}; }

// One entry's arguments, owning what they point at.
struct EntryCopy {
  std::string filename;
  std::optional<zip_fileinfo> zipfi;
  std::vector<unsigned char> extraLocal;
  std::vector<unsigned char> extraGlobal;
  std::optional<std::string> comment;
  ZipEntryArguments arguments{};

  explicit EntryCopy(const ZipEntryArguments& from) : arguments(from) {
    if (from.filename != nullptr) filename = from.filename;
    if (from.zipfi != nullptr) zipfi = *from.zipfi;
    const auto* local = static_cast<const unsigned char*>(from.extrafieldLocal);
    if (local != nullptr) extraLocal.assign(local, local + from.sizeExtrafieldLocal);
    const auto* global = static_cast<const unsigned char*>(from.extrafieldGlobal);
    if (global != nullptr) extraGlobal.assign(global, global + from.sizeExtrafieldGlobal);
    if (from.comment != nullptr) comment = from.comment;
  }
};

int OpenWith(const MinizipEntryCalls& calls, zipFile file, const ZipEntryArguments& a) {
  return calls.openEntry(file, a.filename, a.zipfi, a.extrafieldLocal, a.sizeExtrafieldLocal, a.extrafieldGlobal,
                         a.sizeExtrafieldGlobal, a.comment, a.method, a.level, a.raw, a.windowBits, a.memLevel,
                         a.strategy, a.password, a.crcForCrypting, a.versionMadeBy, a.flagBase, a.zip64);
}

// minizip's raw entry for a deflated one. minizip marks an entry zlib found
// to be text as such in its file information, so the mark is set here.
int OpenRawEntry(const MinizipEntryCalls& calls, zipFile file, const EntryCopy& entry, int dataType) {
  ZipEntryArguments raw = entry.arguments;
  zip_fileinfo info = *entry.zipfi;  // deferred entries have one
  if (dataType == Z_TEXT) info.internal_fa = Z_TEXT;
  raw.filename = entry.arguments.filename != nullptr ? entry.filename.c_str() : nullptr;
  raw.zipfi = &info;
  raw.extrafieldLocal = entry.arguments.extrafieldLocal != nullptr ? entry.extraLocal.data() : nullptr;
  raw.extrafieldGlobal = entry.arguments.extrafieldGlobal != nullptr ? entry.extraGlobal.data() : nullptr;
  raw.comment = entry.comment ? entry.comment->c_str() : nullptr;
  raw.raw = 1;
  return OpenWith(calls, file, raw);
}

// What minizip writes itself: anything but a plain deflated entry (and one
// without file information, whose text mark could not be passed on).
bool MinizipMustWrite(const ZipEntryArguments& a) {
  return a.method != Z_DEFLATED || a.raw != 0 || a.password != nullptr || a.zipfi == nullptr;
}

// Set while a compressor calls minizip: minizip's calls to itself by name
// (closing an entry left open) must reach minizip, not the compressor.
thread_local bool tPassingThrough = false;

struct PassThrough {
  bool saved = tPassingThrough;
  PassThrough() { tPassingThrough = true; }
  ~PassThrough() { tPassingThrough = saved; }
  PassThrough(const PassThrough&) = delete;
  PassThrough& operator=(const PassThrough&) = delete;
};

// A scratch file's contents, deflated as they are written in case an entry
// turns out to hold them.
struct Part {
  // The caller's thread; input never changes once sealed.
  Settings settings{};
  std::vector<unsigned char> input;
  bool sealed = false;   // written through: read or moved in since
  bool dropped = false;  // no entry may take it

  std::size_t lane = 0;  // the thread deflating it

  // That thread's, until it sets finished.
  std::vector<unsigned char> deflated;
  uLong crc = 0;
  ZPOS64_T size = 0;
  int dataType = Z_UNKNOWN;
  bool ready = false;               // deflated to its end
  std::atomic<bool> finished{false};  // deflated, or given up on
};

struct Job {
  enum class Kind { kOpen, kData, kClose, kPartBegin, kPartData, kPartSeal, kTakePart } kind;
  std::unique_ptr<EntryCopy> entry;  // kOpen, kTakePart
  std::shared_ptr<Part> part;        // kPart..., kTakePart
  std::vector<unsigned char> bytes;  // kData, kPartData
};

// One zlib stream, freed with its owner.
class Deflater {
 public:
  Deflater() = default;
  ~Deflater() {
    if (stream_) deflateEnd(&*stream_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Ready for a new entry; one stream is kept while the settings stay the
  // same and reset in between (deflating to the same bytes a new one would).
  [[nodiscard]] bool Begin(const Settings& settings) {
    if (stream_ && settings_ == settings) return deflateReset(&*stream_) == Z_OK;
    if (stream_) deflateEnd(&*stream_);
    stream_.emplace();
    if (deflateInit2(&*stream_, settings.level, Z_DEFLATED, settings.windowBits, settings.memLevel,
                     settings.strategy) != Z_OK) {
      stream_.reset();
      return false;
    }
    settings_ = settings;
    return true;
  }

  int DataType() const { return stream_->data_type; }

  // Deflates bytes, handing each piece of output to emit(bytes, length,
  // end); ZIP_OK or the first failure.
  template <typename Emit>
  [[nodiscard]] int Deflate(const unsigned char* bytes, std::size_t length, int flush, Emit&& emit) {
    z_stream& stream = *stream_;
    stream.next_in = const_cast<Bytef*>(bytes);
    stream.avail_in = static_cast<uInt>(length);  // one write's bytes, or a part within its bound
    for (;;) {
      stream.next_out = out_;
      stream.avail_out = sizeof out_;
      const int deflated = deflate(&stream, flush);
      if (deflated == Z_STREAM_ERROR) return ZIP_INTERNALERROR;
      const auto produced = static_cast<unsigned>(sizeof out_ - stream.avail_out);
      if (produced > 0 || deflated == Z_STREAM_END) {
        if (const int emitted = emit(out_, produced, deflated == Z_STREAM_END); emitted != ZIP_OK) return emitted;
      }
      if (deflated == Z_STREAM_END) return ZIP_OK;
      if (flush != Z_FINISH && stream.avail_in == 0 && stream.avail_out != 0) return ZIP_OK;
      if (deflated == Z_BUF_ERROR && produced == 0) return ZIP_INTERNALERROR;  // no progress
    }
  }

 private:
  std::optional<z_stream> stream_;
  Settings settings_{};
  unsigned char out_[kDeflateOut];
};

}  // namespace

const MinizipEntryCalls* MinizipOwnCalls() {
  static const std::optional<MinizipEntryCalls> calls = FindMinizipCalls();
  return calls ? &*calls : nullptr;
}

class ZipEntryCompressor::Worker : public std::enable_shared_from_this<ZipEntryCompressor::Worker> {
 public:
  Worker(zipFile file, const MinizipEntryCalls& calls, std::size_t queueBound)
      : file_(file), calls_(calls), laneBound_(std::max(queueBound / kLanes, kJoinBelow)) {}

  ~Worker() { (void)Finish(); }

  // Starts every lane's thread; throws when one cannot be started (those
  // started are stopped again by the destructor).
  void Run() {
    for (std::size_t i = 0; i < kLanes; ++i) {
      lanes_[i].thread = std::thread([this, i] {
        tPassingThrough = true;
        Loop(lanes_[i]);
      });
    }
  }

  // ---- The caller's thread: entries (all on the first lane, in order).

  int OpenEntry(const ZipEntryArguments& arguments) {
    // An entry still open is closed first, as minizip does (one of its own
    // it closes itself when it opens the next).
    direct_ = false;
    if (entryOpen_) {
      if (const int closed = CloseEntry(); closed != ZIP_OK) return closed;
    }
    if (const int failed = error_.load(); failed != ZIP_OK) return failed;
    if (MinizipMustWrite(arguments)) {
      WaitUntilIdle(lanes_[0]);
      if (const int failed = error_.load(); failed != ZIP_OK) return failed;
      PassThrough inside;
      const int opened = OpenWith(calls_, file_, arguments);
      direct_ = opened == ZIP_OK;
      return opened;
    }
    try {
      // Queued once its first bytes show whether a written part holds it.
      undecided_ = std::make_unique<EntryCopy>(arguments);
    } catch (const std::bad_alloc&) {
      Fail(ZIP_INTERNALERROR);
      return ZIP_INTERNALERROR;
    }
    lastSettings_ = SettingsOf(arguments);
    match_.reset();
    matched_ = 0;
    entryOpen_ = true;
    return ZIP_OK;
  }

  int Write(const void* data, unsigned length) {
    if (direct_) {
      PassThrough inside;
      return calls_.write(file_, data, length);
    }
    if (!entryOpen_) return ZIP_PARAMERROR;
    if (const int failed = error_.load(); failed != ZIP_OK) return failed;
    if (length == 0) return ZIP_OK;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (undecided_) {
      if (!match_) match_ = PartStartingWith(bytes, length);
      if (match_ && !match_->dropped && matched_ + length <= match_->input.size() &&
          std::memcmp(match_->input.data() + matched_, bytes, length) == 0) {
        matched_ += length;
        return ZIP_OK;
      }
      if (const int queued = QueueUndecided(); queued != ZIP_OK) return queued;
    }
    return Push(lanes_[0], Job{Job::Kind::kData, nullptr, nullptr, {}}, bytes, length);
  }

  int CloseEntry() {
    if (direct_) {
      direct_ = false;
      PassThrough inside;
      return calls_.closeEntry(file_);
    }
    if (!entryOpen_) return ZIP_PARAMERROR;
    entryOpen_ = false;
    if (const int failed = error_.load(); failed != ZIP_OK) return failed;
    if (undecided_ && match_ && !match_->dropped && matched_ == match_->input.size()) {
      // Exactly a written part: its deflated bytes are the entry's.
      std::erase(guesses_, match_);
      Job take{Job::Kind::kTakePart, std::move(undecided_), std::move(match_), {}};
      return Push(lanes_[0], std::move(take), nullptr, 0);
    }
    if (undecided_) {
      if (const int queued = QueueUndecided(); queued != ZIP_OK) return queued;
    }
    return Push(lanes_[0], Job{Job::Kind::kClose, nullptr, nullptr, {}}, nullptr, 0);
  }

  // ---- The caller's thread: written parts (each on a lane of its own turn).

  std::unique_ptr<MemoryFileObserver> WatchPart();

  void PartWrote(const std::shared_ptr<Part>& part, std::size_t offset, const void* data, std::size_t length) {
    if (part->dropped) return;
    if (part->sealed || offset != part->input.size() || part->input.size() + length > kLargestGuess ||
        error_.load() != ZIP_OK) {
      Drop(part);
      return;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    try {
      part->input.insert(part->input.end(), bytes, bytes + length);
    } catch (const std::bad_alloc&) {
      Drop(part);
      return;
    }
    if (Push(lanes_[part->lane], Job{Job::Kind::kPartData, nullptr, part, {}}, bytes, length) != ZIP_OK) Drop(part);
  }

  void PartRead(const std::shared_ptr<Part>& part) {
    if (part->dropped || part->sealed) return;
    part->sealed = true;
    if (writing_ == part) writing_.reset();
    // The lane finishes the part whatever happens next, so an entry taking
    // it never waits in vain.
    if (Push(lanes_[part->lane], Job{Job::Kind::kPartSeal, nullptr, part, {}}, nullptr, 0) != ZIP_OK) {
      Drop(part);
      return;
    }
    try {
      guesses_.push_back(part);
    } catch (const std::bad_alloc&) {
      Drop(part);
      return;
    }
    if (guesses_.size() > kGuessesKept) Drop(guesses_.front());
  }

  void PartClosed(const std::shared_ptr<Part>& part) {
    // Its entry, if it had one, was written before the file was closed.
    if (match_ != part) Drop(part);
  }

  int Finish() {
    // An entry left open is written, as minizip's close would.
    if (entryOpen_) (void)CloseEntry();
    for (Lane& lane : lanes_) {
      {
        std::lock_guard lock(lane.mutex);
        lane.stopping = true;
        lane.stopFlag.store(true, std::memory_order_release);
      }
      lane.work.notify_one();
    }
    for (Lane& lane : lanes_) {
      if (lane.thread.joinable()) lane.thread.join();
    }
    return error_.load();
  }

 private:
  // One thread and its jobs. The first lane's jobs write the zip, in order;
  // every lane deflates the parts given to it.
  struct Lane {
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable room;
    std::deque<Job> jobs;
    std::size_t queued = 0;  // bytes in jobs
    bool busy = false;
    bool stopping = false;
    std::atomic<std::size_t> jobCount{0};
    std::atomic<bool> stopFlag{false};
    std::thread thread;

    // The lane's thread only.
    Deflater partDeflater;
    std::shared_ptr<Part> guessing;  // the part being deflated
  };

  // The newest written part whose contents start with bytes.
  std::shared_ptr<Part> PartStartingWith(const unsigned char* bytes, std::size_t length) const {
    const Settings settings = SettingsOf(undecided_->arguments);
    for (auto part = guesses_.rbegin(); part != guesses_.rend(); ++part) {
      const Part& p = **part;
      if (!p.dropped && p.settings == settings && p.input.size() >= length &&
          std::memcmp(p.input.data(), bytes, length) == 0) {
        return *part;
      }
    }
    return nullptr;
  }

  // The entry is not a written part after all: it is deflated as it comes,
  // starting with the bytes that matched so far.
  int QueueUndecided() {
    if (const int opened = Push(lanes_[0], Job{Job::Kind::kOpen, std::move(undecided_), nullptr, {}}, nullptr, 0);
        opened != ZIP_OK) {
      return opened;
    }
    const std::shared_ptr<Part> part = std::move(match_);
    if (matched_ > 0) {
      if (const int queued =
              Push(lanes_[0], Job{Job::Kind::kData, nullptr, nullptr, {}}, part->input.data(), matched_);
          queued != ZIP_OK) {
        return queued;
      }
    }
    matched_ = 0;
    return ZIP_OK;
  }

  void Drop(const std::shared_ptr<Part>& part) {
    part->dropped = true;
    if (writing_ == part) writing_.reset();
    std::erase(guesses_, part);
  }

  // Queues a job on a lane (data joins the last data job while that is small).
  int Push(Lane& lane, Job job, const unsigned char* bytes, std::size_t length) {
    try {
      std::unique_lock lock(lane.mutex);
      lane.room.wait(lock, [&] {
        return lane.queued + length <= laneBound_ || lane.jobs.empty() || error_.load() != ZIP_OK;
      });
      if (const int failed = error_.load(); failed != ZIP_OK && !IsPartJob(job.kind)) return failed;
      Job* last = lane.jobs.empty() ? nullptr : &lane.jobs.back();
      if (bytes != nullptr && last != nullptr && last->kind == job.kind && last->part == job.part &&
          (job.kind == Job::Kind::kData || job.kind == Job::Kind::kPartData) &&
          last->bytes.size() + length <= kJoinBelow) {
        last->bytes.insert(last->bytes.end(), bytes, bytes + length);
      } else {
        if (bytes != nullptr) job.bytes.assign(bytes, bytes + length);
        lane.jobs.push_back(std::move(job));
        lane.jobCount.fetch_add(1, std::memory_order_release);
      }
      lane.queued += length;
    } catch (const std::bad_alloc&) {
      Fail(ZIP_INTERNALERROR);
      return ZIP_INTERNALERROR;
    }
    lane.work.notify_one();
    return ZIP_OK;
  }

  static bool IsPartJob(Job::Kind kind) {
    return kind == Job::Kind::kPartBegin || kind == Job::Kind::kPartData || kind == Job::Kind::kPartSeal;
  }

  void WaitUntilIdle(Lane& lane) {
    std::unique_lock lock(lane.mutex);
    lane.room.wait(lock, [&] { return lane.jobs.empty() && !lane.busy; });
  }

  void Fail(int code) {
    int expected = ZIP_OK;
    error_.compare_exchange_strong(expected, code);
  }

  // ---- The lanes' threads.

  void Loop(Lane& lane) {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(lane.mutex);
        if (lane.jobs.empty() && !lane.stopping && SpinWhenIdle()) {
          lock.unlock();
          const auto until = std::chrono::steady_clock::now() + kIdleSpin;
          while (lane.jobCount.load(std::memory_order_acquire) == 0 &&
                 !lane.stopFlag.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until) {
            __builtin_ia32_pause();
          }
          lock.lock();
        }
        lane.work.wait(lock, [&] { return !lane.jobs.empty() || lane.stopping; });
        if (lane.jobs.empty()) break;
        job = std::move(lane.jobs.front());
        lane.jobs.pop_front();
        lane.jobCount.fetch_sub(1, std::memory_order_relaxed);
        lane.busy = true;
      }
      // Parts are always deflated to their end (an entry may wait for one);
      // after a failure nothing more reaches minizip: the caller learns of
      // it and gives up, and the zip is closed as it stands.
      if (IsPartJob(job.kind)) {
        DoPart(lane, job);
      } else if (error_.load() == ZIP_OK) {
        const int result = Do(job);
        if (result != ZIP_OK) Fail(result);
      }
      {
        std::lock_guard lock(lane.mutex);
        lane.queued -= job.bytes.size();
        lane.busy = false;
      }
      lane.room.notify_all();
    }
    // An entry left open (the caller gave up) is closed as minizip would.
    if (&lane == &lanes_[0] && entry_ && error_.load() == ZIP_OK) Fail(CloseDeflated());
  }

  void DoPart(Lane& lane, Job& job) {
    Part& part = *job.part;
    switch (job.kind) {
      case Job::Kind::kPartBegin:
        lane.guessing = lane.partDeflater.Begin(part.settings) ? job.part : nullptr;
        break;
      case Job::Kind::kPartData:
        DeflatePart(lane, part, job.bytes.data(), job.bytes.size(), Z_NO_FLUSH);
        break;
      case Job::Kind::kPartSeal:
        DeflatePart(lane, part, nullptr, 0, Z_FINISH);
        part.finished.store(true, std::memory_order_release);
        part.finished.notify_all();
        break;
      default:
        break;
    }
  }

  int Do(Job& job) {
    switch (job.kind) {
      case Job::Kind::kOpen:
        return OpenDeflated(std::move(job.entry));
      case Job::Kind::kData:
        return DeflateEntry(job.bytes.data(), job.bytes.size(), Z_NO_FLUSH);
      case Job::Kind::kClose:
        return CloseDeflated();
      case Job::Kind::kTakePart:
        return TakePart(std::move(job.entry), *job.part);
      default:
        return ZIP_INTERNALERROR;
    }
  }

  // A part's deflating is only a guess: when it fails the part is simply
  // not ready, and an entry holding it is deflated as usual.
  static void DeflatePart(Lane& lane, Part& part, const unsigned char* bytes, std::size_t length, int flush) {
    if (lane.guessing.get() != &part) return;
    if (length > 0) {  // crc32 of a null buffer would answer its initial value
      part.crc = crc32_z(part.crc, bytes, length);
      part.size += length;
    }
    const int deflated =
        lane.partDeflater.Deflate(bytes, length, flush, [&](const unsigned char* out, unsigned n, bool) {
          try {
            part.deflated.insert(part.deflated.end(), out, out + n);
            return ZIP_OK;
          } catch (const std::bad_alloc&) {
            return ZIP_INTERNALERROR;
          }
        });
    if (deflated != ZIP_OK) {
      lane.guessing.reset();
      std::vector<unsigned char>().swap(part.deflated);
      return;
    }
    if (flush == Z_FINISH) {
      part.dataType = lane.partDeflater.DataType();
      part.ready = true;
      lane.guessing.reset();
    }
  }

  // On the first lane: the part is taken once its lane has finished it.
  int TakePart(std::unique_ptr<EntryCopy> entry, Part& part) {
    part.finished.wait(false, std::memory_order_acquire);
    if (!part.ready) {
      // The guess failed: the entry's bytes, which are the part's, the usual way.
      if (const int opened = OpenDeflated(std::move(entry)); opened != ZIP_OK) return opened;
      if (const int deflated = DeflateEntry(part.input.data(), part.input.size(), Z_NO_FLUSH); deflated != ZIP_OK) {
        return deflated;
      }
      return CloseDeflated();
    }
    if (const int opened = OpenRawEntry(calls_, file_, *entry, part.dataType); opened != ZIP_OK) return opened;
    for (std::size_t at = 0; at < part.deflated.size(); at += kDeflateOut) {
      const auto length = static_cast<unsigned>(std::min(kDeflateOut, part.deflated.size() - at));
      if (const int wrote = calls_.write(file_, part.deflated.data() + at, length); wrote != ZIP_OK) return wrote;
    }
    std::vector<unsigned char>().swap(part.deflated);
    return calls_.closeRawEntry(file_, part.size, part.crc);
  }

  int OpenDeflated(std::unique_ptr<EntryCopy> entry) {
    if (entry_) return ZIP_PARAMERROR;  // the caller's side closes first
    if (!entryDeflater_.Begin(SettingsOf(entry->arguments))) return ZIP_INTERNALERROR;
    crc_ = crc32(0L, Z_NULL, 0);
    uncompressed_ = 0;
    entry_ = std::move(entry);
    minizipOpen_ = false;
    held_.clear();
    return ZIP_OK;
  }

  int DeflateEntry(const unsigned char* bytes, std::size_t length, int flush) {
    if (!entry_) return ZIP_PARAMERROR;
    if (length > 0) {
      crc_ = crc32_z(crc_, bytes, length);
      uncompressed_ += length;
    }
    return entryDeflater_.Deflate(bytes, length, flush, [&](const unsigned char* out, unsigned n, bool end) {
      return Emit(out, n, end);
    });
  }

  // zlib knows whether an entry is text by its first block, before it gives
  // out a byte; minizip's raw entry is opened then (or at the end).
  int Emit(const unsigned char* bytes, unsigned length, bool finishing) {
    if (!minizipOpen_) {
      if (entryDeflater_.DataType() == Z_UNKNOWN && !finishing) {
        held_.insert(held_.end(), bytes, bytes + length);
        return ZIP_OK;
      }
      if (const int opened = OpenRawEntry(calls_, file_, *entry_, entryDeflater_.DataType()); opened != ZIP_OK) {
        return opened;
      }
      minizipOpen_ = true;
      if (!held_.empty()) {
        const int wrote = calls_.write(file_, held_.data(), static_cast<unsigned>(held_.size()));
        held_.clear();
        if (wrote != ZIP_OK) return wrote;
      }
    }
    return length > 0 ? calls_.write(file_, bytes, length) : ZIP_OK;
  }

  int CloseDeflated() {
    if (const int finished = DeflateEntry(nullptr, 0, Z_FINISH); finished != ZIP_OK) return finished;
    entry_.reset();
    return calls_.closeRawEntry(file_, uncompressed_, crc_);
  }

  const zipFile file_;
  const MinizipEntryCalls calls_;
  const std::size_t laneBound_;  // bytes queued on one lane, at most
  std::atomic<int> error_{ZIP_OK};
  Lane lanes_[kLanes];

  // The caller's thread only.
  bool direct_ = false;                   // the open entry is one minizip writes itself
  bool entryOpen_ = false;                // the open entry is the first lane's
  std::unique_ptr<EntryCopy> undecided_;  // the open entry, until it is queued
  std::shared_ptr<Part> match_;           // the written part its bytes match so far
  std::size_t matched_ = 0;               // how many
  // The latest entry's settings, to guess with; before the first, what
  // minizip is usually asked for (libxlsxwriter's).
  std::optional<Settings> lastSettings_ =
      Settings{Z_DEFAULT_COMPRESSION, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY};
  std::shared_ptr<Part> writing_;               // the part being written
  std::vector<std::shared_ptr<Part>> guesses_;  // written parts, oldest first
  std::size_t nextLane_ = 0;

  // The first lane's thread only: the entry being deflated.
  Deflater entryDeflater_;
  std::unique_ptr<EntryCopy> entry_;
  bool minizipOpen_ = false;         // minizip's raw entry for it
  std::vector<unsigned char> held_;  // deflated before that was opened
  uLong crc_ = 0;
  ZPOS64_T uncompressed_ = 0;
};

namespace {

// A scratch file's observer: tells its compressor, while that lives.
class PartWatch final : public MemoryFileObserver {
 public:
  PartWatch(std::weak_ptr<ZipEntryCompressor::Worker> worker, std::shared_ptr<Part> part)
      : worker_(std::move(worker)), part_(std::move(part)) {}
  ~PartWatch() override {
    if (auto worker = worker_.lock()) worker->PartClosed(part_);
  }
  void Wrote(std::size_t offset, const void* bytes, std::size_t size) override {
    if (auto worker = worker_.lock()) worker->PartWrote(part_, offset, bytes, size);
  }
  void Reading() override {
    if (auto worker = worker_.lock()) worker->PartRead(part_);
  }

 private:
  std::weak_ptr<ZipEntryCompressor::Worker> worker_;
  std::shared_ptr<Part> part_;
};

}  // namespace

std::unique_ptr<MemoryFileObserver> ZipEntryCompressor::Worker::WatchPart() {
  // One part at a time.
  if (!lastSettings_ || writing_ || error_.load() != ZIP_OK) return nullptr;
  try {
    auto part = std::make_shared<Part>();
    part->settings = *lastSettings_;
    part->lane = nextLane_;
    auto watch = std::make_unique<PartWatch>(weak_from_this(), part);
    if (Push(lanes_[part->lane], Job{Job::Kind::kPartBegin, nullptr, part, {}}, nullptr, 0) != ZIP_OK) {
      return nullptr;
    }
    nextLane_ = (nextLane_ + 1) % kLanes;
    writing_ = std::move(part);
    return watch;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::unique_ptr<ZipEntryCompressor> ZipEntryCompressor::Start(zipFile file, const MinizipEntryCalls& calls,
                                                              std::size_t queueBound) {
  try {
    auto worker = std::make_shared<Worker>(file, calls, queueBound);
    worker->Run();
    return std::unique_ptr<ZipEntryCompressor>(new ZipEntryCompressor(std::move(worker)));
  } catch (const std::exception&) {
    return nullptr;  // no thread or no memory: minizip deflates as usual
  }
}

ZipEntryCompressor::ZipEntryCompressor(std::shared_ptr<Worker> worker) : worker_(std::move(worker)) {}

ZipEntryCompressor::~ZipEntryCompressor() { (void)worker_->Finish(); }

int ZipEntryCompressor::OpenEntry(const ZipEntryArguments& arguments) { return worker_->OpenEntry(arguments); }
int ZipEntryCompressor::Write(const void* bytes, unsigned length) { return worker_->Write(bytes, length); }
int ZipEntryCompressor::CloseEntry() { return worker_->CloseEntry(); }
std::unique_ptr<MemoryFileObserver> ZipEntryCompressor::WatchPart() { return worker_->WatchPart(); }
int ZipEntryCompressor::Finish() { return worker_->Finish(); }
bool ZipEntryCompressor::PassingThrough() { return tPassingThrough; }

}  // namespace tabulon_tool
