// The directory browser: the working directory listed as plain text, its
// directories ("name/") first, then its ".txt" files, laid out and scrolled
// like any document; the entry at the top of the screen can be chosen.
#pragma once

void list_directory();
void open_selected_entry();

// The entry at the top of the screen, cut out of the listing in place with a
// NUL: what open_selected_entry enters or opens.
char* selected_entry();
