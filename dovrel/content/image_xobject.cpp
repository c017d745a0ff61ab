#include "content/image_xobject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dovrel/pdf_result.h>

#include "state/content_order.h"
#include "state/graphics_state.h"
#include "decode/codec_buffer.h"
#include "decode/filter_list.h"
#include "content/content_context.h"
#include "content/optional_content.h"
#include "content/content_records.h"
#include "graphics/colour_space_list.h"
#include "graphics/colour_space_reader.h"
#include "graphics/colour_types.h"
#include "graphics/image_chain_cache.h"
#include "graphics/image_files.h"
#include "content/image_filter_chain.h"
#include "content/image_output.h"
#include "content/image_record.h"
#include "graphics/image_types.h"
#include "object/graphics_stream_reader.h"
#include "object/length_slot_guard.h"
#include "object/object_resolver.h"

namespace {

// Owns the record until it is handed to the page's list.
struct RecordGuard {
  ImgTD rec{};
  bool kept = false;
  ~RecordGuard() {
    if (!kept) FreeImageData(&rec);
  }
};

bool FindXObject(const ContentContextTD* ctx, const std::string& name, ObjRefTD* ref) {
  auto range = ctx->resources.xobjectMap.equal_range(name);
  bool found = false;
  for (auto it = range.first; it != range.second; ++it) {
    if (!found) *ref = it->second.ref;
    found = true;
    if (it->second.page == ctx->doc.currentPage) {
      *ref = it->second.ref;
      break;
    }
  }
  return found;
}

bool ReuseCachedImage(ContentContextTD* ctx, int32_t objectNumber, ImgTD* rec, const float* m) {
  auto it = ctx->page.imageCache.find(objectNumber);
  if (it == ctx->page.imageCache.end() || it->second < 0 ||
      static_cast<size_t>(it->second) >= ctx->page.images.size())
    return false;
  const ImgTD& cached = ctx->page.images[static_cast<size_t>(it->second)];
  if (cached.data.data == nullptr || cached.data.length <= 0) return false;
  if (!Ok(AppendByteBuffer(&rec->data, cached.data.data, cached.data.length))) return false;
  rec->family = cached.family;
  rec->colorSpaceId = cached.colorSpaceId;
  rec->dataForm = cached.dataForm;
  rec->sampleWidth = cached.sampleWidth;
  rec->sampleHeight = cached.sampleHeight;
  rec->maskFlag = cached.maskFlag;
  if (std::fabs(m[0]) > 0.01f) rec->scaleX = m[0] / rec->sampleWidth;
  else if (std::fabs(m[1]) > 0.01f) rec->scaleX = m[1] / rec->sampleWidth;
  if (std::fabs(m[3]) > 0.01f) rec->scaleY = m[3] / rec->sampleHeight;
  else if (std::fabs(m[2]) > 0.01f) rec->scaleY = -(m[2] / rec->sampleHeight);
  return true;
}

// A number (through a reference); anything else spoils the dictionary.
Status ReadIntValue(const ResolvedValue& number, int32_t* out) {
  if (!number->IsNumber()) return Status::kRead;
  *out = number->AsInt32();
  return Status::kOk;
}

// The ColorSpace value of the image object `image`.
Status ReadImageColorSpace(ContentContextTD* ctx, const PdfValue& value, const ObjRefTD& image, ImageWorkTD* w) {
  int32_t counted = 1;
  const Status counting = CountImageColorComponents(ctx, value, &counted);
  if (!Ok(counting)) return counting;
  w->colorSpaceSeen = true;
  int32_t index = -1;
  if (value.IsRef()) {
    if (value.AsRef().objectNumber > 0 &&
        !Ok(ReadColorSpaceByRef(ColorReadOf(ctx), value.AsRef(), false, &index)))
      index = -1;
  } else if (value.IsArray()) {
    // The space read is the first record appended; its alternates follow it.
    const size_t before = ctx->colour.colorSpaces.size();
    if (Ok(ReadNamedColorSpaceValue(ColorReadOf(ctx), "", value, image)) &&
        ctx->colour.colorSpaces.size() > before)
      index = static_cast<int32_t>(before);
  } else if (value.IsName()) {
    const std::string& name = value.Text();
    int32_t family = CS_NONE;
    GetColorSpaceFamily(&family, name);
    if (family == CS_DEVICEGRAY || family == CS_DEVICERGB || family == CS_DEVICECMYK) {
      w->family = family;
    } else if (const ColorSpaceTD* s = FindColorSpaceByName(ctx->colour, name.c_str(), ctx->doc.currentPage)) {
      index = static_cast<int32_t>(s - ctx->colour.colorSpaces.data());
    } else if (family != CS_NONE) {
      w->family = family;
    }
  }
  if (index >= 0 && static_cast<size_t>(index) < ctx->colour.colorSpaces.size()) {
    w->colorSpaceIndex = index;
    w->family = ctx->colour.colorSpaces[static_cast<size_t>(index)].family;
  }
  w->components =
      std::clamp(ComponentsOfSpace(ctx->colour, w->family, w->colorSpaceIndex, counted), 1, kMaxImageComponents);
  return Status::kOk;
}

// written: the entry as written (a mask image is named by its object);
// value: what it resolves to (colour-key ranges may be given by reference).
void ReadMaskValue(const PdfValue& written, const ResolvedValue& value, ImageWorkTD* w, ImgTD* rec) {
  if (written.IsRef() && written.AsRef().objectNumber > 0 && !value->IsArray()) {
    w->maskRef = written.AsRef().objectNumber;
    rec->maskObject = written.AsRef().objectNumber;
    return;
  }
  if (!value->IsArray()) return;
  // Colour-key ranges: what is no number counts 0.
  rec->maskFlag = 1;
  w->pngEligible = true;
  for (size_t i = 0; i < value->size() && w->maskArray.size() < kMaxColorKeys; ++i) {
    const ResolvedValue element = value.At(i);
    w->maskArray.push_back(element->IsNumber() ? element->AsInt32() : 0);
  }
}

void ReadDecodeValue(const ResolvedValue& value, ImageWorkTD* w) {
  if (!value->IsArray()) return;
  w->decodeCount = 0;
  for (size_t i = 0; i < value->size() && w->decodeCount < kMaxDecodeNumbers; ++i) {
    const ResolvedValue element = value.At(i);
    w->decode[w->decodeCount++] = element->IsNumber() ? static_cast<float>(element->AsReal()) : 0.0f;
  }
}

// Reads the dictionary of an image object; a repeated key's last value
// stands. The first entry that fails ends the read (the image is dropped).
Status ReadImageDictionary(ContentContextTD* ctx, const ResolvedValue& image, ImageWorkTD* w, ImgTD* rec,
                           const float* m) {
  if (image.Has("Width")) {
    const Status r = ReadIntValue(image.Get("Width"), &w->width);
    rec->sampleWidth = static_cast<float>(w->width);
    if (std::abs(w->width) > 0) rec->scaleX = std::fabs(m[1]) < std::fabs(m[0]) ? m[0] / w->width : m[1] / w->width;
    if (!Ok(r)) return r;
  }
  if (image.Has("Height")) {
    const Status r = ReadIntValue(image.Get("Height"), &w->height);
    rec->sampleHeight = static_cast<float>(w->height);
    if (std::abs(w->height) > 0)
      rec->scaleY = std::fabs(m[2]) < std::fabs(m[3]) ? m[3] / w->height : -(m[2] / w->height);
    if (!Ok(r)) return r;
  }
  if (image.Has("BitsPerComponent")) {
    const Status r = ReadIntValue(image.Get("BitsPerComponent"), &w->bitsPerComponent);
    if (!Ok(r)) return r;
  }
  if (image.GetBool("ImageMask").value_or(false)) {
    rec->maskFlag = 1;
    w->imageMask = true;
  }
  // The misspelt key is read only where the right one is absent. As
  // written: a space by reference is keyed by its object.
  const char* spaceKey = image.Has("ColorSpace") ? "ColorSpace" : "XolorSpace";
  if (image.Has(spaceKey)) {
    const Status r = ReadImageColorSpace(ctx, image.Written(spaceKey), image.object(), w);
    if (!Ok(r)) return r;
  }
  if (image.Has("Mask")) ReadMaskValue(image.Written("Mask"), image.Get("Mask"), w, rec);
  // Read after Mask: a soft mask takes the mask object over. As written:
  // the soft mask is named by its object.
  if (const PdfValue& soft = image.Written("SMask"); image.Has("SMask")) {
    rec->softMaskId = 1;
    if (soft.IsRef() && soft.AsRef().objectNumber > 0) {
      w->smaskRef = soft.AsRef().objectNumber;
      rec->maskObject = soft.AsRef().objectNumber;
    }
  }
  if (image.Has("Decode")) ReadDecodeValue(image.Get("Decode"), w);
  // Length, Filter and DecodeParms as written: the stream entries' reader
  // follows their references itself.
  if (image.Has("Length")) {
    const Status r = ReadLengthEntry(ctx, image.Written("Length"));
    if (!Ok(r)) return r;
  }
  if (image.Has("Filter")) {
    const Status r = AddFilterValue(ctx, image.Written("Filter"), &w->filters);  // an unknown filter drops the image
    if (!Ok(r)) return r;
  }
  // After Filter: the parameters land on the filters it named.
  if (image.Has("DecodeParms")) {
    const size_t count = w->filters.entries.size();
    const int32_t before = count > 0 ? w->filters.entries.back().blackIs1 : 0;
    const Status r = AddDecodeParmsValue(ctx, image.Written("DecodeParms"), &w->filters);
    if (!Ok(r)) return r;
    if (!w->filters.entries.empty() && (w->filters.entries.back().blackIs1 & 1) != 0) {
      w->blackIs1 = true;
      w->filters.entries.back().blackIs1 = before;  // applied by the output stage, not the decoder
    }
  }
  return Status::kOk;
}

ImageChainCacheTD::Key MakeChainKey(const ContentContextTD* ctx, const ObjRefTD& ref, const ImageWorkTD& work,
                                    bool samplesUnheld) {
  ImageChainCacheTD::Key key;
  key.ref = ref;
  key.components = work.components;
  key.width = work.width;
  key.height = work.height;
  key.bitsPerComponent = work.bitsPerComponent;
  key.pixelsUnwanted = (ctx->page.pageFlags & PAGEOPT_NO_IMAGE_PIXELS) != 0;
  key.samplesUnheld = samplesUnheld;
  key.filters = work.filters.entries;
  return key;
}

// The samples and filter entries as the chain left them the first time.
bool TakeDecodedChain(const ImageChainCacheTD::Entry& decoded, ImageWorkTD* work) {
  if (decoded.unheldLength > 0) {
    work->unheldSamples = decoded.unheldLength;
    work->filters.entries = decoded.filters;
    return true;
  }
  if (!Ok(AppendByteBuffer(work->samples.get(), decoded.bytes.data(), static_cast<int32_t>(decoded.bytes.size()))))
    return false;
  work->samples->position = decoded.position;
  work->filters.entries = decoded.filters;
  return true;
}

}  // namespace

void ReadImageXObject(ContentContextTD* ctx, const float* placement, const char* name, int32_t objectNumber) {
  if (ctx == nullptr || placement == nullptr) return;
  if ((ctx->page.pageFlags & PAGEOPT_NO_COLORSPACES) != 0) return;
  const std::string imageName = name != nullptr ? name : "";
  ObjRefTD ref{objectNumber, 0};
  if (objectNumber < 1) {
    // No XObject map: the name is simply unknown, the page goes on.
    if (ctx->resources.xobjectMap.empty()) return;
    if (!FindXObject(ctx, imageName, &ref)) return;
  }
  if (ref.objectNumber < 1) return;

  RecordGuard guard;
  ImgTD& rec = guard.rec;
  SetupImageRecord(ctx, &rec, placement);
  rec.objectNumber = ref.objectNumber;
  std::strncpy(rec.name, imageName.c_str(), sizeof(rec.name) - 1);

  if (ReuseCachedImage(ctx, ref.objectNumber, &rec, placement)) {
    RegisterImage(ctx, &rec, false);
    guard.kept = true;
    return;
  }

  ImageWorkTD work;
  ImageChainCacheTD::Key chainKey;
  const ImageChainCacheTD::Entry* decoded = nullptr;
  bool samplesUnheld = false;
  {
    Status reached = Status::kOk;
    const std::shared_ptr<const PdfValue> object = LoadObject(ctx, ref, &reached);
    if (!Ok(reached) || object == nullptr) return;
    // An image drawn in optional content that the document hides by default
    // is not shown, so it is not delivered (nor is its mask).
    const ResolvedValue image(object, object.get(), ref, ctx);
    // As written: the group or membership is named by its object.
    if (image.Has("OC") && !imageName.empty() && !OptionalContentShown(ctx, image.Written("OC"))) return;
    LengthSlotGuard lengthSlot(ctx);
    ctx->reading.streamLength = 0;
    // A damaged dictionary or body drops this image only.
    if (!Ok(ReadImageDictionary(ctx, image, &work, &rec, placement)) || !object->IsStream()) return;
    if (!ImageSizesUsable(&work)) return;
    // Read before the chain, the dictionary tells whether the samples' bytes
    // are ever looked at: when not, they need not be kept.
    samplesUnheld = !OutputReadsSamples(ctx, work, imageName.empty());
    if (ImageChainCacheTD::CanKeep(work.filters)) {
      chainKey = MakeChainKey(ctx, ref, work, samplesUnheld);
      decoded = ctx->resources.imageChains.Find(chainKey);
    }
    FilterListTD none;
    if (decoded == nullptr && !Ok(ReadStreamValueData(ctx, *object, work.samples.get(), &none, &ref)))
      return;
    if (decoded == nullptr && !ImageDataSuffices(work, work.samples->length)) return;
  }
  if (decoded == nullptr && work.samples->length <= 0) return;
  rec.family = work.family;
  if (work.colorSpaceIndex >= 0)
    rec.colorSpaceId = ctx->colour.colorSpaces[static_cast<size_t>(work.colorSpaceIndex)].id.objectNumber;

  if (!work.filters.entries.empty() && work.filters.entries.front().kind == FILTER_JPX && work.components == 0)
    work.components = 3;
  int32_t dctFlag = 0;
  int32_t rasterKind = 0;
  if (decoded != nullptr) {
    if (!TakeDecodedChain(*decoded, &work)) return;
  } else {
    OwnedByteBuffer scratch;
    const Status chain = ApplyImageFilterChain(ctx, &work.samples, &scratch, &work.filters, &rec, &dctFlag,
                                               &rasterKind, work.components, work.decodeCount, work.family,
                                               work.width, work.height, work.bitsPerComponent,
                                               samplesUnheld ? &work.unheldSamples : nullptr);
    if (!Ok(chain) || work.SampleBytes() <= 0) return;  // the codec's failure drops the image only
    if (!chainKey.filters.empty()) {
      if (work.unheldSamples > 0) ctx->resources.imageChains.StoreLength(chainKey, work.unheldSamples, work.filters);
      else ctx->resources.imageChains.Store(chainKey, *work.samples.get(), work.filters);
    }
  }
  work.dctSeen = dctFlag != 0;
  work.rasterKind = rasterKind;
  const bool jpx = !work.filters.entries.empty() && work.filters.entries.front().kind == FILTER_JPX;
  if (work.dctSeen || jpx) work.bitsPerComponent = 8;
  // The mask of a mask is not followed; a soft mask wins over Mask, as it
  // does for the record's mask object.
  const int32_t maskObject = imageName.empty() ? 0 : work.smaskRef > 0 ? work.smaskRef : work.maskRef;
  work.maskFollows = maskObject > 0 && maskObject != ref.objectNumber;
  const IMAGE_OUTCOME outcome = RunImageOutputStage(ctx, &rec, &work, imageName.empty());
  if (outcome != IMAGE_OUTCOME_KEEP) return;
  const size_t at = ctx->page.images.size();
  RegisterImage(ctx, &rec, true);
  guard.kept = true;
  if (!work.maskFollows) return;
  ReadImageXObject(ctx, placement, "", maskObject);
  // Not replaced by the image combined with its mask: a bitmap left without
  // rows gets them (none at all drops it where it is delivered).
  ByteBufferTD& kept = ctx->page.images[at].data;
  if (!Ok(FillBlankBmpRows(&kept))) FreeByteBuffer(&kept);
}
