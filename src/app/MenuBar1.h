#pragma once
// The program's one menu bar: File, Edit, Window and Help with their fixed items.

#include "framework/ui/MenuBar.h"

class MenuBar1 : public framework::MenuBar {
    Q_OBJECT
public:
    // The one instance, built on the first call.
    static MenuBar1& Instance();

    // Builds the four menus in order (Untitled0 to Untitled3).
    MenuBar1();

    // Each builds one menu, appends it to the bar and then appends its items.
    virtual void Untitled0();
    virtual void Untitled1();
    virtual void Untitled2();
    virtual void Untitled3();
};
