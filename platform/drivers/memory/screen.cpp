// The virtual screen (being written).
