// The root of the program's task objects: long-lived actors that a framework
// task runs once per frame (see shell/aoTaskOwner.h for the binding).
#pragma once

namespace gm {

class CTaskObject {
 public:
  CTaskObject() = default;
  // Owns nothing; virtual so that every task object deletes through the root.
  virtual ~CTaskObject();

  CTaskObject(const CTaskObject&) = delete;
  CTaskObject& operator=(const CTaskObject&) = delete;

  // The object's work for one frame.
  virtual void Execute(int index) = 0;
};

}  // namespace gm
