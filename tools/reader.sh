#!/bin/sh
# Starts the reader from its own folder, where font.bmp and bookmarks are,
# on the file given or on the listing of the folder it was started from.
exec "$(dirname "$0")/reader" "$@"
