#pragma once
// The settings store of install_zr: one one-line text file per key in
// <AppPath>/main_inf/settingslocal/data_set.

#include <QString>

// The stored value of the key, or `defaultValue` when the key is shorter than 2 characters, would
// name a file outside "data_set" (settings::keyStaysInFolder) or has no file. An existing empty file
// gives the empty string. Such refused keys touch nothing on the disk.
QString GetSetting(const QString &key, const QString &defaultValue);

// Stores the value under the key, replacing an earlier one in one step: the file is written beside
// and renamed over the old one, so a reader sees the old value or the new one, and a symbolic link
// of that name is replaced by a plain file, never written through. Keys shorter than 2 characters
// and keys that would leave "data_set" are ignored. Never fails loudly: the callers expect it to
// return normally.
void SaveSetting(const QString &key, const QString &value);

namespace settings {

// The file name of a key: every backslash, then every ":", becomes "-".
QString fileNameForKey(const QString &key);

// Whether the key's file lies directly in "data_set": its file name holds no "/" and no character
// 0 and is not "." or "..".
bool keyStaysInFolder(const QString &key);

// The folder "data_set" of the current AppPath, created with its parents when missing.
QString dataSetFolder();

} // namespace settings
