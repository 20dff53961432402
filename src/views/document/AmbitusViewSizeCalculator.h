#pragma once
// How wide the staff view beside a frequency axis is before the pane exists: the window layout's
// "maxStaffWidth" in device pixels, the value the staff-width border drag stores. GUI thread.

class FileSession;

class AmbitusViewSizeCalculator
{
public:
    AmbitusViewSizeCalculator(FileSession* session, int converterIndex)
        : session(session)
        , converterIndex(converterIndex)
    {
    }
    int thickness() const;

    FileSession* session;
    int converterIndex;
};
