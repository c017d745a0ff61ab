#pragma once
// Positioning the current input stream at an indirect object's body and
// returning from it. Objects stored in object streams are served from a
// memory stream holding the object's bytes followed by "\r\nendobj ".
//
// Bracket: save TellStream and the current object number/generation;
// SeekObject; on failure seek back and treat the object as missing;
// otherwise read the body, then LeaveObject(saved) and restore the identity.

#include <cstdint>
#include <ios>

#include "bytes/status.h"
#include "object/object_bounds.h"

struct FileContextTD;

// kOk with ctx->reading.input just after "obj" of the object (one stack entry
// pushed); otherwise kRead, a stream failure or ReadObjectStreamObject's
// answer, with the stack and the current stream as they were.
[[nodiscard]] Status SeekObject(FileContextTD* ctx, int32_t objectNumber, int32_t generation);

// Whether the newest cross-reference row of the object marks it free (an
// update deleted it): it reads as null, and SeekObject does not find it.
[[nodiscard]] bool IsFreedObject(const FileContextTD* ctx, int32_t objectNumber);

// Pops the top stack entry (never the bottom one), makes the new top current
// and, when saved > 0, seeks it there.
void LeaveObject(FileContextTD* ctx, std::streampos saved);

// Makes the file stream current; push > 0 also pushes an entry holding it.
void SelectFileStream(FileContextTD* ctx, int32_t push);

// Entered with the file stream at the object stream's "N G obj"; the current
// object number is the wanted object. Decodes the object stream once (kept
// in the document's object streams and counted against its work; kNoMemory
// once that is spent) and pushes an entry reading the object in place. kOk, kSyntax, kRead or a callee's answer.
Status ReadObjectStreamObject(FileContextTD* ctx);
