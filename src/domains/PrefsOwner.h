#pragma once
// What the preference domain model needs of the application object: the program's settings and
// the mark that a domain was written. App implements it; the domain model reaches it through
// Current(), so this layer stays below the application shell.

class SmartPreferences;

class PrefsOwner {
public:
    virtual ~PrefsOwner() = default;

    // The program's one settings object, created on first use.
    virtual SmartPreferences& Prefs() = 0;
    // Records that a domain was written and synchronised.
    virtual void FlushPrefs() = 0;

    // The application object; framework::IllegalCastException when there is none or it is not a
    // PrefsOwner.
    static PrefsOwner& Current();

protected:
    PrefsOwner() = default;
    PrefsOwner(const PrefsOwner&) = default;
    PrefsOwner& operator=(const PrefsOwner&) = default;
};
