#pragma once
// The X server's pointer, moved and wheeled as a user would (XTest), without Xlib's macros
// in the test files.
namespace krv::testing {

class XPointer {
public:
    XPointer();  // on $DISPLAY
    ~XPointer();
    XPointer(const XPointer&) = delete;
    XPointer& operator=(const XPointer&) = delete;

    bool open() const { return _display != nullptr; }
    void move_to(int x, int y);
    // Wheel clicks at the pointer: positive scrolls down (button 5), negative up (button 4).
    void wheel_click(bool down);
    // Waits until the server has handled everything sent so far.
    void sync();

private:
    void* _display = nullptr;
};

}  // namespace krv::testing
