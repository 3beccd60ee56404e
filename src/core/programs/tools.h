// Outside programs: the tool name table, the work directory, response
// files and the archiver command lines.
#pragma once

// The pager and editor command words of the tool name table, set from the
// configuration file (VSKPAGER, VSKEDITOR).
extern char pagerword[10];
extern char editorword[10];

void reset_tools();
