// The direct search's step from a reply text to rows of jobs.
#pragma once

#include <QString>

class TFDMemTable;

// Loads the jobs of a reply's text into table through the direct loader,
// which defines the table's fields anew from the first job.
//
// The text is read from its first "{" to its end, or whole when it holds no
// "{": the service answers one object, and whatever a server puts before it
// (a warning line of its scripting engine, say) is not part of it. That
// object's member rootElement holds the array of jobs. A text with no "{"
// is read as it is, so an empty array ("[]") loads no jobs and leaves the
// table closed without fields.
//
// An array of jobs sent bare, without the object around it, is therefore
// cut inside its first job and reads as no JSON at all: the service never
// answers that way, and such a reply fails like any other that is not JSON.
//
// An empty text leaves the table as it was. Fails with "Response content is
// not valid JSON" when the text reads as no value, and with "Invalid class
// typecast" when what it reads as is not an array of jobs (an object
// without rootElement, or one whose rootElement is no array).
void LoadJobReply(TFDMemTable& table, const QString& reply, const QString& rootElement);
