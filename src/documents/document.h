// Document loading: makes a text file the shown document, read whole and
// unchanged, opened at its last bookmark, at the raised CPU clock.
#pragma once

void open_document(const char* path);
