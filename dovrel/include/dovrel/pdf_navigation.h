#pragma once
// Outlines, destinations and actions of a document opened with
// OPENOPT_NAVIGATION, as the outline and action exports hand them out.
// Actions are recorded, never performed.
//
// Ownership:
// - The outline exports copy an item into a record the caller constructed.
//   The copy's title (std::malloc) and children array (new) belong to the
//   caller's record: release them with std::free(item.title) and
//   delete item.children. Before copying, an export releases the title and
//   children the record held, so one record can be reused.
// - An ActionTD copy (also the one inside a copied outline item) owns its
//   strings and Next list, but shares the text and script buffers with the
//   document's action: the caller never frees those; they stay valid until
//   Pdf_FileEnd.
// - The action exports hand out pointers into the document's lists, valid
//   until Pdf_FileEnd and never freed by the caller.

#include <cstdint>
#include <string>
#include <vector>

#include <dovrel/export.h>
#include <dovrel/pdf_content.h>   // ByteBufferTD
#include <dovrel/pdf_graphics.h>  // ColorValueTD

struct DocContextTD;

// Where a destination leads: fit type 1 XYZ, 2 Fit, 3 FitH, 4 FitV, 5 FitR,
// 6 FitB, 7 FitBH, 8 FitBV; page counted from 1 (0: not known).
struct DestinationTD {
  int32_t fitType = 1;
  int32_t page = 0;
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  float zoom = 0.0f;
};

// A Win launch dictionary: F, D, O and P.
struct LaunchParamsTD {
  std::string fileName;
  std::string directory;
  std::string operation;
  std::string parameters;
};

// Carried and copied with its action; nothing fills it.
struct ActionExtraTD {
  float value = 1.0f;
  uint8_t flags[3] = {0, 0, 0};
};

enum ACTIONTYPE : int32_t {
  ACTION_NONE = 0,
  ACTION_GOTO = 1,
  ACTION_GOTOR = 2,
  ACTION_GOTOE = 3,
  ACTION_LAUNCH = 4,
  ACTION_THREAD = 5,
  ACTION_URI = 6,
  ACTION_SOUND = 7,
  ACTION_MOVIE = 8,
  ACTION_OTHER = 9,        // SetOCGState, Rendition, Trans, GoTo3DView
  ACTION_HIDE = 10,
  ACTION_NAMED = 11,
  ACTION_SUBMITFORM = 12,
  ACTION_RESETFORM = 13,
  ACTION_IMPORTDATA = 14,
  ACTION_JAVASCRIPT = 15,
};

struct ActionTD {
  std::string first;             // carried, never filled
  int32_t type = ACTION_NONE;    // ACTIONTYPE from /S
  uint8_t newWindow = 0;         // /NewWindow
  uint8_t isMap = 0;             // /IsMap
  uint8_t hide = 1;              // /H
  ByteBufferTD text{};           // UTF-16: /URI, /N, /Base, the file name of /F (appended)
  std::string operation;         // /Operation
  LaunchParamsTD launch;         // /Win
  ActionExtraTD extra;
  DestinationTD destination;     // /D
  ByteBufferTD script{};         // /JS, the stream decoded (or the string's bytes)
  std::vector<ActionTD> next;    // /Next, in order
};

// An action under the key it stands at (catalog: DP DS WC WP WS; page: O C
// K F V).
struct PageActionTD {
  std::string key;
  ActionTD action;
};

struct OutlineItemTD {
  uint8_t* title = nullptr;               // /Title in UTF-16 (NUL after); null when none
  int32_t titleLength = 0;                // bytes of the title
  ColorValueTD colour;                    // /C: only red, green and blue are set
  int32_t styleFlags = 0;                 // /F
  DestinationTD destination;              // /Dest
  ActionTD action;                        // /A
  int32_t open = 0;                       // 1 when /Count is above 0
  int32_t id = 0;                         // the item's object number
  int32_t parent = 0;                     // object number of /Parent; -1 for the root placeholder
  std::vector<int32_t>* children = nullptr;  // items naming this one as /Parent, in reading order
};

// Number of outline items into *count. The first call drops the root
// placeholder the list starts with; later calls answer the same count.
// 5001 for a null handle or pointer; 0xFFFF when the count is 65,535 or
// more; else 0.
DOVREL_API int Pdf_GetOutlineCount(DocContextTD* handle, int* count);
// Copies item `index` (counted after the placeholder is dropped). 0 with
// nothing copied for an empty list; 0xFFFF with nothing copied for an index
// outside the list; 5001 for a null handle or record.
DOVREL_API int Pdf_GetOutline(DocContextTD* handle, OutlineItemTD* out, int index);
// Copies the first entry of the outline list (when there is one). 0 or 5001.
DOVREL_API int Pdf_GetOutlines(DocContextTD* handle, OutlineItemTD* out);
// Copies the first item whose id is `id` (none: nothing copied). 0 or 5001.
DOVREL_API int Pdf_GetOutlineContent(DocContextTD* handle, OutlineItemTD* out, int id);

// The catalog's additional actions (read on the first call that finds
// the list empty); null when there are none, the read failed before any
// action, or the handle is null.
DOVREL_API const std::vector<PageActionTD>* Pdf_GetPDFFileOpenAction(DocContextTD* handle);
// The additional actions of a page (1-based), read once. Null for a null
// handle, a page that is not known, a page without /A or /AA, or a read
// failure; a page whose actions were read and found empty answers an empty
// list the first time and null afterwards.
DOVREL_API const std::vector<PageActionTD>* Pdf_GetSpecifyPageActions(DocContextTD* handle, int page);
