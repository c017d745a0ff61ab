#include "document/ocr_extension.h"

#include <dlfcn.h>
#include <errno.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "content/path_interpreter.h"
#include "document/doc_context.h"
#include "document/page_geometry.h"
#include "graphics/image_types.h"
#include "bytes/status.h"
#include "text/font_types.h"

namespace {

// Replace the page's runs, images or paths with copies of the module's.
// kOk, or kNoMemory when a copy cannot be made (or the page's path bounds
// run out).
Status ImportOcrTextRuns(DocContextTD* ctx, const ScanletTextListTD* list);
Status ImportOcrImages(DocContextTD* ctx, const ScanletImageListTD* list);
Status ImportOcrGraphics(DocContextTD* ctx, const ScanletGraphicListTD* list);

// Process-wide binding, shared by documents on any thread: counted loads
// and unloads under the mutex. A document that holds a load reads the
// entries (the module stays until its last holder unloads it).
std::mutex gMutex;
void* gModule = nullptr;       // guarded by gMutex
int32_t gLoadCount = 0;        // guarded by gMutex
ScanletEntryPointsTD gEntry;   // guarded by gMutex

// The entries of the bound module, or nothing.
std::optional<ScanletEntryPointsTD> BoundEntries() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gModule == nullptr) return std::nullopt;
  return gEntry;
}

constexpr char16_t kJapaneseFont[] = u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF";  // MS PGothic
constexpr char16_t kLatinFont[] = u"Arial";

template <typename Fn>
bool Bind(void* module, const char* name, Fn* out) {
  void* symbol = dlsym(module, name);
  *out = reinterpret_cast<Fn>(symbol);
  return symbol != nullptr;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string ProgramPath() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

// Copies that point into the module's memory are cut: it is released at
// the end of the analysis.
void DropBorrowedPointers(ColorValueTD* color) { color->moreComponents = nullptr; }

bool CopyBuffer(ByteBufferTD* target, const ByteBufferTD& source) {
  if (source.data == nullptr || source.length <= 0) return true;
  const int32_t n = source.length <= source.capacity || source.capacity <= 0 ? source.length : source.capacity;
  return Ok(AppendByteBuffer(target, source.data, n));
}

// The file of the loaded object holding address, as the loader named it
// ("" for the program itself); empty when none does. Walks the loader's
// list rather than asking dladdr, which waits while another thread is
// loading a library (the workbook writer's, at this time).
std::optional<std::string> ObjectFileOf(const void* address) {
  struct Search {
    std::uintptr_t address;
    std::optional<std::string> file;
  } search{reinterpret_cast<std::uintptr_t>(address), std::nullopt};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD) continue;
          const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
          if (s->address >= start && s->address - start < segment.p_memsz) {
            s->file = info->dlpi_name != nullptr ? info->dlpi_name : "";
            return 1;
          }
        }
        return 0;
      },
      &search);
  return search.file;
}

}  // namespace

std::string OcrModuleFolder() {
  const std::optional<std::string> object = ObjectFileOf(reinterpret_cast<const void*>(&OcrModuleFolder));
  if (!object) return {};
  // The program itself has no name in the list; a library loaded by a
  // relative path is taken from the current folder as it is now.
  std::string file;
  if (object->empty()) {
    file = ProgramPath();
  } else if ((*object)[0] == '/') {
    file = *object;
  } else if (char* resolved = realpath(object->c_str(), nullptr)) {
    file = resolved;
    std::free(resolved);
  }
  if (file.empty() || file[0] != '/') return {};
  return FolderOf(file);
}

bool LoadOcrExtensionFrom(const std::string& folder) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gModule != nullptr) {
    ++gLoadCount;
    return true;
  }
  if (folder.empty() || folder[0] != '/') return false;
  const std::string path = (folder == "/" ? folder : folder + "/") + kScanletModuleName;
  // Usually there is none: asked without the loader, which may be busy.
  if (access(path.c_str(), F_OK) != 0) return false;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    dlerror();  // absence is not an error of the document
    return false;
  }
  ScanletEntryPointsTD entry;
  const bool complete = Bind(module, "SCX_Initialize", &entry.initialize) &&
                        Bind(module, "SCX_Finish", &entry.finish) &&
                        Bind(module, "SCX_GetOCROption", &entry.getOcrOption) &&
                        Bind(module, "SCX_IsImagePage", &entry.isImagePage) &&
                        Bind(module, "SCX_ImagePageAnalyze", &entry.imagePageAnalyze) &&
                        Bind(module, "SCX_ImagePageAnalyzeEnd", &entry.imagePageAnalyzeEnd);
  if (!complete) {
    dlclose(module);
    dlerror();
    return false;
  }
  gModule = module;
  gEntry = entry;
  gLoadCount = 1;
  return true;
}

bool LoadOcrExtension() { return LoadOcrExtensionFrom(OcrModuleFolder()); }

void UnloadOcrExtension() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gModule == nullptr) return;
  if (--gLoadCount > 0) return;
  dlclose(gModule);
  gModule = nullptr;
  gLoadCount = 0;
  gEntry = ScanletEntryPointsTD{};
}

bool IsOcrExtensionLoaded() { return BoundEntries().has_value(); }

void OcrInitialize() {
  if (const auto entry = BoundEntries()) entry->initialize();
}

void OcrImagePageAnalyzeEnd() {
  if (const auto entry = BoundEntries()) entry->imagePageAnalyzeEnd();
}

void OcrFinish() {
  if (const auto entry = BoundEntries()) entry->finish();
}

void FillOcrOptionBlock(ScanletOcrOptionTD* o) {
  std::memset(o, 0, sizeof *o);
  o->int0 = 0;
  o->int4 = 400;
  o->byte8 = 0;
  o->int12 = 1;
  o->byte16 = 1;
  o->byte17 = 1;
  o->int20 = 0;
  o->int24 = 0;
  o->byte28 = 0;
  o->byte29 = 1;
  o->byte30 = 1;
  o->byte31 = 1;
  o->int32 = 300;
  o->byte36 = 1;
  o->byte37 = 1;
  o->int40 = 159;
  o->byte44 = 1;
  o->byte45 = 1;
  o->int48 = 0;
  o->int52 = 40;
  o->int56 = 75;
  o->int60 = 50;
  o->int64 = 15;
  std::memcpy(o->font68, kJapaneseFont, sizeof kJapaneseFont);
  std::memcpy(o->font580, kLatinFont, sizeof kLatinFont);
  o->int1092 = 8;
  o->int1096 = 1;
  o->byte1100 = 0;
  o->byte1101 = 0;
}

Status RunOcrPageStep(DocContextTD* ctx, int32_t* pageNumber, PaperInfoTD* paper) {
  if (ctx == nullptr || paper == nullptr || ctx->doc.ocrLoaded == 0) return Status::kOk;
  const std::optional<ScanletEntryPointsTD> bound = BoundEntries();
  if (!bound) return Status::kOk;
  const ScanletEntryPointsTD& entry = *bound;
  ScanletOcrOptionTD option;
  FillOcrOptionBlock(&option);
  entry.getOcrOption(&option);
  if (entry.isImagePage(ctx, &option) != 1) return Status::kOk;

  ScanletTextListTD* texts = nullptr;
  ScanletImageListTD* images = nullptr;
  ScanletGraphicListTD* graphics = nullptr;
  int32_t exchange = 0;
  const int32_t analyzed = entry.imagePageAnalyze(pageNumber, ctx, &texts, &images, &graphics, &exchange);
  if (analyzed != 0) return StatusOfCode(analyzed);  // the module's own code, kept as it is

  const float width = paper->pageBox.urx - paper->pageBox.llx;
  const float height = paper->pageBox.ury - paper->pageBox.lly;
  const int32_t rotation = NormalizeRotation(paper->rotation);
  PdfRectTD box{0.0f, 0.0f, width, height};
  if (exchange != 0 || rotation == 90 || rotation == 270) {
    box = PdfRectTD{0.0f, 0.0f, height, width};
    paper->upright = paper->upright == 1 ? 0 : 1;
  }
  paper->pageBox = box;
  paper->mediaBox = box;
  paper->cropBox = box;
  paper->artBox = box;
  paper->bleedBox = box;
  paper->trimBox = box;
  paper->rotation = 0;

  Status r = Status::kOk;
  if (texts != nullptr) r = ImportOcrTextRuns(ctx, texts);
  if (Ok(r) && images != nullptr) r = ImportOcrImages(ctx, images);
  if (Ok(r) && graphics != nullptr) r = ImportOcrGraphics(ctx, graphics);
  return r;
}

namespace {

Status ImportOcrTextRuns(DocContextTD* ctx, const ScanletTextListTD* list) {
  FreeTextRuns(ctx->page.textRuns, ctx->page.runStore, ctx->text.runBuffers);
  if (list->items == nullptr) return Status::kOk;
  for (int64_t i = 0; i < list->count; ++i) {
    const TxtTD* source = list->items[i];
    if (source == nullptr) continue;
    TxtTD copy{};
    copy.sequence = source->sequence;
    copy.item = source->item;
    DropBorrowedPointers(&copy.item.strokeColor);
    copy.words[0] = 1;
    copy.words[2] = 0;
    copy.trailingWord = 1;
    // The copy's memory is owned here until the page's run list holds it.
    OwnedByteBuffer text;
    OwnedByteBuffer other;
    std::unique_ptr<float, decltype(&std::free)> trailing(static_cast<float*>(std::calloc(2, sizeof(float))), &std::free);
    bool copied = trailing != nullptr && CopyBuffer(text.get(), source->text) && CopyBuffer(other.get(), source->other);
    PageRunTD* run = nullptr;
    if (copied) {
      if (source->trailingBlock != nullptr) trailing.get()[0] = source->trailingBlock[0];
      copy.text = *text.get();
      copy.other = *other.get();
      copy.trailingBlock = trailing.get();
      run = ctx->page.runStore.MakeFrom(copy);
      try {
        if (run != nullptr) ctx->page.textRuns.push_back(run);
      } catch (const std::bad_alloc&) {
        *run = PageRunTD{};  // the page's run store keeps the record itself
        run = nullptr;
      }
    }
    if (run == nullptr) return Status::kNoMemory;
    (void)text.Release();
    (void)other.Release();
    (void)trailing.release();
  }
  return Status::kOk;
}

Status ImportOcrImages(DocContextTD* ctx, const ScanletImageListTD* list) {
  ctx->page.images.Clear();
  ctx->page.imageCache.clear();  // its indices pointed into the list just emptied
  if (list->items == nullptr) return Status::kOk;
  for (int64_t i = 0; i < list->count; ++i) {
    const ImgTD& source = list->items[i];
    ImgTD image{};
    image.id = source.id;
    image.x = source.x;
    image.y = source.y;
    image.sampleWidth = source.sampleWidth;
    image.sampleHeight = source.sampleHeight;
    image.scaleX = source.scaleX;
    image.scaleY = source.scaleY;
    image.words[0] = source.words[0];
    image.words[1] = source.words[1];
    image.matrix = source.matrix;
    image.dataForm = 2;  // encoded bytes for the graphics library
    image.strokeAlpha = 1.0f;
    image.fillAlpha = 1.0f;
    bool copied = CopyBuffer(&image.data, source.data);
    if (copied) {
      try {
        ctx->page.images.push_back(image);
      } catch (const std::bad_alloc&) {
        copied = false;
      }
    }
    if (!copied) {
      FreeImageData(&image);
      return Status::kNoMemory;
    }
  }
  return Status::kOk;
}

Status ImportOcrGraphics(DocContextTD* ctx, const ScanletGraphicListTD* list) {
  FreePagePaths(ctx);
  if (list->items == nullptr) return Status::kOk;
  for (int64_t i = 0; i < list->count; ++i) {
    const GraphicGroupTD& source = list->items[i];
    if (static_cast<int64_t>(ctx->page.pathList.size()) >= kMaxPagePaths) return Status::kNoMemory;
    GraphicGroupTD path{};
    path.paint = source.paint;
    path.paint.blendModes = nullptr;  // the module's ExtGState data
    path.paint.blendModeCount = 0;
    DropBorrowedPointers(&path.paint.strokeColor);
    DropBorrowedPointers(&path.paint.fillColor);
    path.sequence = source.sequence;
    // Every segment the graphic came with.
    const int32_t count = source.segments != nullptr && source.segmentCount > 0 ? source.segmentCount : 0;
    if (count > kMaxPageSegments - ctx->page.pageSegmentCount) return Status::kNoMemory;
    if (count > 0) {
      path.segments = static_cast<PathSegmentTD*>(std::malloc(static_cast<size_t>(count) * sizeof(PathSegmentTD)));
      if (path.segments == nullptr) return Status::kNoMemory;
      std::memcpy(path.segments, source.segments, static_cast<size_t>(count) * sizeof(PathSegmentTD));
      path.segmentCount = count;
      path.segmentCapacity = count;
    }
    try {
      ctx->page.pathList.push_back(path);
    } catch (const std::bad_alloc&) {
      std::free(path.segments);
      return Status::kNoMemory;
    }
    ctx->page.pageSegmentCount += count;
  }
  return Status::kOk;
}

}  // namespace
