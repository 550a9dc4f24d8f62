// The root of the class library's objects and of the program's own list items: one TObject for
// both, so that a unit may hold controls and collections side by side.
#pragma once

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
    // Free: the class library's way to end an object; deleting is the same.
    void Free() { delete this; }
};
