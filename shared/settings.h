#pragma once
// The settings store of install_zr: one one-line text file per key in
// <AppPath>/main_inf/settingslocal/data_set.

#include <QString>

// The stored value of the key, or `defaultValue` when the key is shorter than 2 characters or has
// no file. An existing empty file gives the empty string.
QString GetSetting(const QString &key, const QString &defaultValue);

// Stores the value under the key, replacing an earlier one. Keys shorter than 2 characters are
// ignored. Never fails loudly: the callers expect it to return normally.
void SaveSetting(const QString &key, const QString &value);

namespace settings {

// The file name of a key: every backslash, then every ":", becomes "-".
QString fileNameForKey(const QString &key);

// The folder "data_set" of the current AppPath, created with its parents when missing.
QString dataSetFolder();

} // namespace settings
