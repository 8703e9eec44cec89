// One running copy of the program per data folder: a lock file that the first copy holds for
// as long as its process lives (the system drops it when the process ends, however it ends).
#pragma once

#include <memory>

#include "platform/files.h"
#include "support/result.h"

namespace orlu::platform {

class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
  // True when this process holds the lock; false when another one does.
  virtual bool held() const = 0;
};

// Creates the folder when missing and tries to lock `folder`/"instance.lock" without waiting.
// Fails only when the file cannot be created or locked for another reason than another holder;
// the error text begins "cannot be written: " when the folder takes no new or changed files.
Result<std::unique_ptr<InstanceLock>> lock_instance(const Path& folder);

}  // namespace orlu::platform
