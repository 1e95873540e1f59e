#pragma once
// The drawn progress bar of both programs: "progressbar_off.png" at full width, with
// "progressbar_on.png" squeezed (not cut) into the part that is done.

// Width of the done part of a bar `width` wide at step `position` of `count` (0 without steps).
double progressFilledWidth(int width, int position, int count);
