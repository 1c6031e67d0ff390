// daily.h: the once-a-day gate and the choice of today's entry.
#pragma once

// 1 when today's UTC day of the month differs from the stamp (and stamps it) or the stamp
// cannot be reached with full access; 0 when today is already stamped.
int CheckAndStampDay(void);
// 1 when today's entry was chosen and its paths stand in PicturePath and SoundPath.
int SelectTodaysEntry(void);
