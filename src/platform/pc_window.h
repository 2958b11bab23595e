// What the PC's window and its controls share: the caption's word that a
// bookmark was saved lasts until the next command, which the controls see
// first.
#pragma once

// The caption naming what is shown again, if it said a bookmark was saved.
void caption_back_to_title();
