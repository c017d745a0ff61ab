#pragma once
// Shared ownership of one object: the object pointer and a separately
// allocated count that every copy shares. Every list of page elements and
// every shared object of the converter is held through it. MakeCounted
// puts the count and the object in one allocation (a page makes and frees
// many thousands of small objects).
//
// Two behaviours callers rely on: assigning an empty pointer leaves the
// target as it was (use Reset to empty it), and assigning a pointer that
// shares the target's count changes nothing.

#include <cstdint>
#include <type_traits>
#include <utility>

// How the last pointer destroys its object. Records of the document library
// held this way own their arrays (copies made by CloneGraphicGroup and
// CPathShape::ToClippingPathTD), which go with them.
template <typename T>
struct CountedDeleter {
  static void Delete(T* object) { delete object; }
};
struct GraphicGroupTD;
struct ClippingPathTD;
template <>
struct CountedDeleter<GraphicGroupTD> {
  static void Delete(GraphicGroupTD* object);
};
template <>
struct CountedDeleter<ClippingPathTD> {
  static void Delete(ClippingPathTD* object);
};

// The count every copy of a pointer shares. A count made together with its
// object ends both at once through endJoined.
struct CCountedShare {
  int32_t count = 1;
  void (*endJoined)(CCountedShare*) = nullptr;
};

template <typename T>
class CCountedPtr;
template <typename T, typename... A>
CCountedPtr<T> MakeCounted(A&&... args);

// T made from args: by a constructor, else as an aggregate (braces), which
// compilers without parenthesised aggregate initialisation (clang 14, that
// of the fuzz harnesses) need.
template <typename T, typename... A>
T MakeCountedObject(A&&... args) {
  if constexpr (std::is_constructible_v<T, A...>) {
    return T(std::forward<A>(args)...);
  } else {
    return T{std::forward<A>(args)...};
  }
}

// The allocation of MakeCounted: the count, then the object.
template <typename T>
struct CCountedJoined final : CCountedShare {
  template <typename... A>
  explicit CCountedJoined(A&&... args) : object(MakeCountedObject<T>(std::forward<A>(args)...)) {
    endJoined = &End;
  }
  static void End(CCountedShare* share) { delete static_cast<CCountedJoined*>(share); }
  T object;
};

template <typename T>
class CCountedPtr {
 public:
  CCountedPtr() = default;
  explicit CCountedPtr(T* object) : object_(object), count_(object != nullptr ? new CCountedShare : nullptr) {}

  CCountedPtr(const CCountedPtr& other) : object_(other.object_), count_(other.count_) { AddRef(); }

  // A pointer to a derived class shares its count with the copy; releasing
  // the copy destroys the object through T, which then needs a virtual
  // destructor.
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
  CCountedPtr(const CCountedPtr<U>& other)  // NOLINT: converts like a raw pointer does
      : object_(other.object_), count_(other.count_) {
    static_assert(std::has_virtual_destructor_v<T>, "releasing through T would not destroy U");
    AddRef();
  }

  ~CCountedPtr() { Release(); }

  CCountedPtr& operator=(const CCountedPtr& other) {
    if (other.count_ == nullptr || other.count_ == count_) return *this;
    Release();
    object_ = other.object_;
    count_ = other.count_;
    AddRef();
    return *this;
  }

  // Drops this pointer's share; the pointer becomes empty.
  void Reset() {
    Release();
    object_ = nullptr;
    count_ = nullptr;
  }

  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool IsEmpty() const { return count_ == nullptr; }
  // Number of pointers sharing the object; 0 for an empty pointer.
  int32_t Count() const { return count_ != nullptr ? count_->count : 0; }

 private:
  template <typename U>
  friend class CCountedPtr;
  template <typename U, typename... A>
  friend CCountedPtr<U> MakeCounted(A&&... args);

  CCountedPtr(T* object, CCountedShare* share) : object_(object), count_(share) {}

  void AddRef() {
    if (count_ != nullptr) ++count_->count;
  }
  void Release() {
    if (count_ == nullptr) return;
    if (--count_->count <= 0) {
      if (count_->endJoined != nullptr) {
        count_->endJoined(count_);
        return;
      }
      if (object_ != nullptr) CountedDeleter<T>::Delete(object_);
      delete count_;
    }
  }

  T* object_ = nullptr;
  CCountedShare* count_ = nullptr;
};

// A new T made from the arguments, held with its count in one allocation.
template <typename T, typename... A>
CCountedPtr<T> MakeCounted(A&&... args) {
  auto* joined = new CCountedJoined<T>(std::forward<A>(args)...);
  return CCountedPtr<T>(&joined->object, joined);
}
