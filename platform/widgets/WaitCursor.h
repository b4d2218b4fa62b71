// The wait cursor over the whole application for as long as the object lives:
// for work that holds the user-interface thread, such as a blocking transfer.
#pragma once

class TWaitCursor {
  public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};
