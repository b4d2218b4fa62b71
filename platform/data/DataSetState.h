// The states of a memory table: closed, or open and browsing its records,
// editing the current one, or inserting a new one. Apart from the table, so
// that what shows a state (the grid's row indicator) needs nothing more.
#pragma once

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
