#pragma once
// The page composer: finds the tables of a page and builds its worksheet
// model. The base class implements none of the operations.

class CGRDXCompose {
 public:
  CGRDXCompose() = default;
  virtual ~CGRDXCompose();
  CGRDXCompose(const CGRDXCompose&) = delete;
  CGRDXCompose& operator=(const CGRDXCompose&) = delete;

  // Builds the page's worksheet model; the base throws CErrException 5.
  virtual void BuildSheet();
};
