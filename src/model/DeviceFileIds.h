#pragma once

// Device file ids of a channel, as the file commands take them.
int configFileIdForChannel(int channel);
int descFileIdForChannel(int channel);
int touchFileIdForChannel(int channel);
