// Where the service scripts lie: the one base address of the request helper.
#pragma once

#include <QString>

class TDiretory {
  public:
    TDiretory() = delete;

    // "http://" + the service host + "/ws/". Script paths are appended as
    // they are, so they carry no leading slash ("sJobSMS.php").
    static QString ServidorWEB();
};
