#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

class QIODevice;

// Plain description of what a configuration image of the full profile holds, taken from
// the modes and groups at the moment of writing. The writer works on this alone.
struct ConfigImageCase
{
    QString name;
    QByteArray image;
};

struct ConfigImageGroup
{
    int id = 0;
    QByteArray image;
    QByteArray extra; // written only when not empty
    std::vector<ConfigImageCase> cases;
};

struct ConfigImageMode
{
    int seq = 0;
    QString name;
    std::vector<ConfigImageGroup> groups;
    // Appends this mode's graph block (tag 0xFFFC, length, content) at the device's
    // position. Every mode of the full profile has one.
    std::function<void(QIODevice*)> writeGraphBlock;
};

struct ConfigImage
{
    QByteArray header; // the 4 version bytes
    QString password;  // empty: none
    bool caseNamesCompressed = false;
    std::vector<ConfigImageMode> modes;
};
