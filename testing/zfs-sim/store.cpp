/*
 * Keeps one set of simulated pools in step between processes through a journal file, whose first
 * page is mapped shared and holds a mutex, the journal's end and the controls. Constructing a
 * Store takes that mutex and replays what other processes have appended to this process's own copy
 * of the pools. A commit changes that copy, appends the change and moves the end. Erasing moves
 * the end back and raises the epoch, which tells each other process to drop its copy.
 */
#include "testing/zfs-sim/store.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace zfs_sim {
namespace {

/// The shared memory is the file's first page, and the journal follows it.
constexpr off_t kJournalStart = 4096;

void check(bool succeeded, const char* what) {
  if (!succeeded) throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

struct Store::Shared {
  pthread_mutex_t mutex;
  std::uint64_t epoch;  ///< Counts the times that the journal was started; 0 in a new file.
  // An offset in the file, not a length: it starts at 4096, and bytes beyond it are never
  // replayed.
  off_t journal_end;
  Controls controls;
};

/// Lives as long as the process: libzfs may call at any time, even while it exits.
struct Store::Process {
  static Process& instance() {
    static auto* const process = new Process;
    return *process;
  }

  Process() {
    static_assert(sizeof(Shared) <= kJournalStart);
    if (!std::filesystem::exists("/run/sandbox")) {
      throw std::runtime_error("the ZFS simulator runs only inside the sandbox");
    }
    std::filesystem::create_directory(kFolder);
    file = open((std::string(kFolder) + "/journal").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The file lock covers the first set-up, since the mutex cannot guard its own creation. A
    // newly allocated page reads as zeros, hence epoch 0, while an existing page keeps its
    // contents.
    check(file >= 0 && flock(file, LOCK_EX) == 0 && posix_fallocate(file, 0, kJournalStart) == 0,
          "opening the journal");
    auto* page = mmap(nullptr, kJournalStart, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    check(page != MAP_FAILED, "mapping the journal");
    shared = static_cast<Shared*>(page);
    if (shared->epoch == 0) start_sharing();
    flock(file, LOCK_UN);
  }

  void start_sharing() const {
    *shared = {.epoch = 1, .journal_end = kJournalStart};
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    // When a process dies holding the mutex, the next to lock it gets EOWNERDEAD instead of
    // waiting forever.
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&shared->mutex, &attributes);
  }

  int file = -1;
  Shared* shared = nullptr;
  std::uint64_t epoch = 0;
  off_t replayed = kJournalStart;
  Pools pools;
  std::function<void()> action;
};

bool Store::exists() { return std::filesystem::exists(kFolder); }

Store::Store() : process_(Process::instance()) {
  auto* mutex = &process_.shared->mutex;
  // Without the call that marks it consistent, the mutex would become unusable at the next unlock.
  if (pthread_mutex_lock(mutex) == EOWNERDEAD) pthread_mutex_consistent(mutex);
  catch_up();
}

Store::~Store() { pthread_mutex_unlock(&process_.shared->mutex); }

const Pools& Store::pools() const { return process_.pools; }
Controls& Store::controls() { return process_.shared->controls; }
std::function<void()>& Store::action() { return process_.action; }

// The epoch fills the high 32 bits and the pool count the low ones: epoch 2 with 3 pools gives
// 8589934595.
std::uint64_t Store::generation() const { return process_.epoch << 32 | pools().pools().size(); }

std::int64_t Store::now() { return controls().clock != 0 ? controls().clock : std::time(nullptr); }

void Store::commit(const Change& change) {
  process_.pools.apply(change);
  const auto bytes = encode(change);
  check(pwrite(process_.file, bytes.data(), bytes.size(), process_.replayed) == std::ssize(bytes),
        "writing the journal");
  process_.replayed += std::ssize(bytes);
  // Moved only once the whole change is written, so a process killed earlier leaves bytes that the
  // next commit overwrites.
  process_.shared->journal_end = process_.replayed;
}

void Store::erase_all() {
  process_.shared->journal_end = kJournalStart;
  // The end alone would not do: a journal that grew back to its old length would look already
  // replayed.
  ++process_.shared->epoch;
  controls() = {};
  action() = {};
  catch_up();
}

void Store::catch_up() {
  const auto& shared = *process_.shared;
  if (process_.epoch != shared.epoch) {
    process_.epoch = shared.epoch;
    process_.replayed = kJournalStart;
    process_.pools = {};
  }
  if (process_.replayed == shared.journal_end) return;

  std::string bytes(shared.journal_end - process_.replayed, '\0');
  check(pread(process_.file, bytes.data(), bytes.size(), process_.replayed) == std::ssize(bytes),
        "reading the journal");
  // Each decode has to shorten `rest` by the change it read, or the loop would not end.
  for (std::string_view rest = bytes; !rest.empty();) process_.pools.apply(decode(rest));
  process_.replayed = shared.journal_end;
}

}  // namespace zfs_sim
