#include "graphics/devicen_space.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <dovrel/pdf_result.h>

#include "graphics/colour_tables.h"
#include "graphics/colour_reading.h"
#include "graphics/colour_space_list.h"
#include "graphics/colour_space_reader.h"
#include "graphics/function_reader.h"
#include "object/object_resolver.h"
#include "object/standing_entries.h"
#include "object/tokenizer.h"

namespace {

// What a reference among the elements leads to.
enum DEVICEN_ITEM_KIND : int32_t {
  DEVICEN_ITEM_TINT = 1,
  DEVICEN_ITEM_ATTRIBUTES = 2,
  DEVICEN_ITEM_ALTERNATE = 16,
  DEVICEN_ITEM_COLORANT = 32,
};

struct DeferredItemTD {
  ObjRefTD ref{};
  int32_t kind = 0;
};

// A colorant name as the records hold it: escapes decoded, at most 255 bytes.
std::string ColorantName(const PdfValue& value) {
  std::string name = value.IsName() ? value.Text() : std::string();
  DecodeNameEscapes(name);
  if (name.size() > sizeof(ColorantTD::name) - 1) name.resize(sizeof(ColorantTD::name) - 1);
  return name;
}

class DeviceNReader {
 public:
  DeviceNReader(const ColorReadTD& run, const ObjRefTD& holder)
      : run_(run), target_(run.colour.colorSpaces.size() - 1), holder_(holder), name_(Space().originName) {
    // The space's own object is never read again from inside it.
    if (Space().id.objectNumber > 0) visited_.insert(Space().id.objectNumber);
  }

  Status Run(const PdfValue& array, size_t next) {
    Space().family = CS_DEVICEN;
    if (!ReadNames(array[next])) {
      // The pixel size is unknown: no colorant block at all.
      Space().deviceN.reset();
      return Status::kRead;
    }
    ReadAlternate(array[next + 1]);
    QueueTint(array[next + 2]);
    const PdfValue& attributes = array[next + 3];
    if (attributes.IsRef()) Queue(attributes.AsRef(), DEVICEN_ITEM_ATTRIBUTES);
    else if (attributes.IsDict()) ReadAttributes(attributes);
    Status r = HandleQueued();
    if (Ok(r)) r = ReadInPlaceAlternate();
    if (Ok(r)) r = ReadInPlaceTint();
    return r;
  }

 private:
  ColorSpaceTD& Space() { return run_.colour.colorSpaces[target_]; }
  std::vector<ColorantTD>& Colorants() { return Space().deviceN->colorants; }

  // A names array gives one colorant each; anything else one unnamed.
  bool ReadNames(const PdfValue& value) {
    const ResolvedValue names = Resolve(run_.file, value);
    std::vector<ColorantTD> colorants(1);
    if (names->IsArray()) {
      if (names->size() > static_cast<size_t>(kMaxDeviceNColorants)) return false;
      colorants.assign(names->size(), ColorantTD{});
      for (size_t i = 0; i < names->size(); ++i) {
        const std::string name = ColorantName(*names.At(i));
        std::memcpy(colorants[i].name, name.data(), name.size());
      }
    }
    Space().deviceN = std::make_unique<DeviceNBlockTD>();
    DeviceNBlockTD& block = *Space().deviceN;
    block.colorants = std::move(colorants);
    block.info.first = 1;
    block.info.colorantCount = static_cast<int32_t>(block.colorants.size());
    block.info.colorants = block.colorants.empty() ? nullptr : block.colorants.data();
    return true;
  }

  void ReadAlternate(const PdfValue& alternate) {
    std::vector<ColorantTD>& colorants = Colorants();
    if (alternate.IsArray()) {
      // Element by element, as far as there are colorants; the space itself
      // is read in place after the references.
      for (size_t i = 0; i < colorants.size() && i < alternate.size(); ++i) {
        int32_t family = CS_NONE;
        if (alternate[i].IsName()) GetColorSpaceFamily(&family, alternate[i].Text());
        colorants[i].alternateFamily = family;
      }
      inPlaceAlternate_ = &alternate;
    } else if (alternate.IsDict()) {
      inPlaceAlternate_ = &alternate;
    } else if (alternate.IsName()) {
      int32_t family = CS_NONE;
      GetColorSpaceFamily(&family, alternate.Text());
      for (ColorantTD& c : colorants) c.alternateFamily = family;
    } else if (alternate.IsRef() && alternate.AsRef().objectNumber > 0) {
      Queue(alternate.AsRef(), DEVICEN_ITEM_ALTERNATE);
      for (ColorantTD& c : colorants) c.alternateId = alternate.AsRef().objectNumber;
    }
  }

  void QueueTint(const PdfValue& tint) {
    if (tint.IsRef() && tint.AsRef().objectNumber > 0) {
      Queue(tint.AsRef(), DEVICEN_ITEM_TINT);
      SetTint(tint.AsRef());
    } else if (tint.IsDict()) {
      inPlaceTint_ = &tint;
    }
  }

  void SetTint(const ObjRefTD& id) {
    for (ColorantTD& c : Colorants()) c.tintTransform = id;
  }

  // Subtype and Colorants; Process and MixingHints are not used.
  void ReadAttributes(const PdfValue& dict) {
    const ResolvedValue attributes = Resolve(run_.file, dict);
    const std::optional<std::string> subtype = attributes.GetName("Subtype");
    if (subtype == "NChannel") Space().family = CS_NCHANNEL;
    else if (subtype == "DeviceN") Space().family = CS_DEVICEN;
    if (const ResolvedValue colorants = attributes.GetDict("Colorants"); colorants->IsDict()) ReadColorants(*colorants);
  }

  // A space given by reference for one of the space's colorants is read
  // with the space; one written in place is not.
  void ReadColorants(const PdfValue& dict) {
    // Every entry, in file order: an object queued twice keeps its first
    // use, and a name written twice stands at its last entry.
    const std::vector<bool> standing = StandingEntries(dict);
    size_t index = 0;
    for (const auto& entry : dict.Entries()) {
      if (!standing[index++]) continue;
      std::string key = entry.key;
      DecodeNameEscapes(key);
      if (key.size() > sizeof(ColorantTD::name) - 1) key.resize(sizeof(ColorantTD::name) - 1);
      const auto& colorants = Colorants();
      const bool named = std::any_of(colorants.begin(), colorants.end(),
                                     [&key](const ColorantTD& c) { return key == c.name; });
      if (named && entry.value.IsRef()) Queue(entry.value.AsRef(), DEVICEN_ITEM_COLORANT);
    }
  }

  // An object number already queued keeps its first use.
  void Queue(const ObjRefTD& ref, int32_t kind) {
    if (ref.objectNumber <= 0) return;
    queued_.emplace(ref.objectNumber, DeferredItemTD{ref, kind});
  }

  Status HandleQueued() {
    while (!queued_.empty()) {
      const DeferredItemTD item = queued_.begin()->second;
      queued_.erase(queued_.begin());
      // Attributes and colorants may lead back to an object read already.
      if (!visited_.insert(item.ref.objectNumber).second) continue;
      const PdfValue ref = PdfValue::Ref(item.ref);
      switch (item.kind) {
        case DEVICEN_ITEM_ALTERNATE:
        case DEVICEN_ITEM_COLORANT:
          if (FindColorSpaceIndex(run_.colour, item.ref.objectNumber, item.ref.generation) < 0)
            (void)ReadNamedColorSpaceValue(run_, name_, ref, holder_);
          break;
        case DEVICEN_ITEM_TINT: {
          ObjRefTD key{};
          const Status r = ReadFunctionFromValue(run_, ref, &item.ref, &key);
          if (!Ok(r)) return r;
          if (const FunctionTD* function = FindFunctionByNumber(run_.colour, item.ref.objectNumber))
            SetTint(ObjRefTD{function->objectNumber, function->keyWord});
          break;
        }
        case DEVICEN_ITEM_ATTRIBUTES: {
          Status reached = Status::kOk;
          (void)LoadObject(run_.file, item.ref, &reached);
          if (!Ok(reached)) return reached;
          const ResolvedValue dict = Resolve(run_.file, ref);
          if (dict->IsDict()) ReadAttributes(*dict);
          break;
        }
        default: break;
      }
    }
    return Status::kOk;
  }

  // An alternate written in place is a space of its own, with its own id.
  Status ReadInPlaceAlternate() {
    if (inPlaceAlternate_ == nullptr) return Status::kOk;
    const size_t before = run_.colour.colorSpaces.size();
    (void)ReadNamedColorSpaceValue(run_, "", *inPlaceAlternate_, holder_);
    if (run_.colour.colorSpaces.size() <= before) return Status::kOk;
    const ColorSpaceTD& alternate = run_.colour.colorSpaces[before];
    const int32_t id = alternate.id.objectNumber;
    const int32_t family = alternate.family;
    const bool dict = inPlaceAlternate_->IsDict();
    for (ColorantTD& c : Colorants()) {
      c.alternateId = id;
      if (dict) c.alternateFamily = family;
    }
    return Status::kOk;
  }

  Status ReadInPlaceTint() {
    if (inPlaceTint_ == nullptr) return Status::kOk;
    ObjRefTD key{};
    const Status r = ReadFunctionFromValue(run_, *inPlaceTint_, &holder_, &key);
    if (!Ok(r)) return r;
    SetTint(key);
    return Status::kOk;
  }

  const ColorReadTD& run_;
  size_t target_;
  ObjRefTD holder_;
  std::string name_;  // the resource name the space was read under
  std::map<int32_t, DeferredItemTD> queued_;
  std::set<int32_t> visited_;
  const PdfValue* inPlaceAlternate_ = nullptr;
  const PdfValue* inPlaceTint_ = nullptr;
};

}  // namespace

Status ReadDeviceNSpace(const ColorReadTD& run, const PdfValue& array, size_t next, const ObjRefTD& holder) {
  if (run.file == nullptr || run.colour.colorSpaces.empty()) return Status::kHandle;
  DeviceNReader reader(run, holder);
  return reader.Run(array, next);
}
