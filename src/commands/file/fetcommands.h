#pragma once

// The FET commands of the File menu: a FET file read in place of the open data set, and the
// timetable written back into a copy of the FET file it came from (files/fetimport.h).
//
// Like every command that reads a file, a file that cannot be read is named in a message and
// costs nothing: the import builds a fresh data set and puts it in place only when the whole
// file was read. Commands return true when they did what they were asked.

#include "commands/session.h"

namespace quivra {

// File > Import a FET file: asks to save, asks for the .fet file and whether to replace the data
// set with it, reads it and shows the import report (what every constraint kind became and
// which were not mapped). The new data set is untitled.
bool importFetCommand(Session &s);

// File > Export to a FET file: asks for the original .fet file the data set was imported from
// and for the name of the copy, and writes the timetable into the copy as locked starting times
// and rooms. Ends with what was written.
bool exportFetCommand(Session &s);

} // namespace quivra
