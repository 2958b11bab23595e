// The directory browser: the working directory listed as plain text, its
// directories ("name/") first, then its ".txt" files, laid out and scrolled
// like any document; the entry at the top of the screen can be chosen.
#pragma once

void list_directory();
void open_selected_entry();
