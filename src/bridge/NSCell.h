#pragma once
// The wrapper type of a native cell: what the control host's cell messages take.

#include "bridge/NSObject.h"

namespace Cocoa {

class NSCell : public NSObject {
public:
    using NSObject::NSObject;
};

} // namespace Cocoa
