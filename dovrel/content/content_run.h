#pragma once
// One content run: what the operators of a stream share while it is
// interpreted (a page's, a form's, a pattern cell's, a glyph procedure's or
// an appearance's content). A run lives for one interpretation and names
// the state that outlives it: the interpreter's (graphics-state stack,
// nesting), the open page's output lists and the page's work budget. The
// document is there for what the content names (resources, fonts, colours,
// objects); the operators that need none of it take the parts they use.

struct ContentContextTD;
struct InterpreterTD;
struct PageContentTD;
struct ContentBudgetTD;
struct GraphicsStateTD;

struct ContentRunTD {
  explicit ContentRunTD(ContentContextTD* document);
  ContentRunTD(const ContentRunTD&) = delete;
  ContentRunTD& operator=(const ContentRunTD&) = delete;

  // The current graphics state (the stack gets its default state when empty).
  GraphicsStateTD& State();

  ContentContextTD* const doc;
  InterpreterTD& interp;
  PageContentTD& page;
  ContentBudgetTD& budget;
  const bool recording;  // cm, q and Q become items of their own (the open options)
};
