#include "dynload/library_on_demand.h"

#include <dlfcn.h>

#include <system_error>
#include <thread>
#include <utility>

namespace dynload {

void* OpenLibrary(const char* soname) { return soname != nullptr ? ::dlopen(soname, RTLD_NOW | RTLD_LOCAL) : nullptr; }

void* FindSymbol(void* library, const char* name) {
  return library != nullptr && name != nullptr ? ::dlsym(library, name) : nullptr;
}

BackgroundTask::BackgroundTask(void (*task)()) {
  if (task == nullptr) return;
  try {
    thread_ = std::thread(task);
  } catch (const std::system_error&) {
  }
}

BackgroundTask::~BackgroundTask() { Wait(); }

BackgroundTask& BackgroundTask::operator=(BackgroundTask&& other) noexcept {
  if (this != &other) {
    Wait();
    thread_ = std::move(other.thread_);
  }
  return *this;
}

void BackgroundTask::Wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace dynload
