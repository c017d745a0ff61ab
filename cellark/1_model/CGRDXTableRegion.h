#pragma once
// A user table region: a rectangle of one page inside which the user wants a
// table, in points of the frame every content item is delivered in (y grows
// down from the top left of the page).

struct CGRDXTableRegion {
  float x1 = 0.0f;
  float y1 = 0.0f;
  float x2 = 0.0f;
  float y2 = 0.0f;
  bool captureText = false;  // the region also takes the page's text
};
