#pragma once

#include "values/ConfigImageParser.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class ConfigFileLoaderActions;
class ModeContext;
class QIODevice;
struct ConfigImage;
struct EQVer;

// What the writer needs of one mode tab: its mode (sequence number, name, the groups
// of its registry in order) and the writer of its graph block.
struct ConfigFileMode
{
    std::shared_ptr<ModeContext> mode;
    std::function<void(QIODevice*)> writeGraphBlock;
};

// The audio-toolkit channel's configuration image: written from the modes, or read back
// into them through ConfigFileLoaderActions. One object per write or per read.
//
// Reading has two steps. check() reads and validates the whole image, asks for its
// password, and changes nothing; apply() then creates and names the modes, rebuilds
// their graphs, loads the values and restores the cases. read() does both. A caller that
// clears its modes before loading does so between the two steps, so a wrong password or
// a corrupt image leaves its configuration as it was.
class ConfigFile
{
public:
    // Write side.
    ConfigFile(std::vector<ConfigFileMode> modes, const QByteArray& header, const QString& password,
               bool caseNamesCompressed);
    // Read side.
    explicit ConfigFile(ConfigFileLoaderActions* actions);
    ~ConfigFile();
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    // The whole image in a new memory buffer (open, positioned at its end); empty with no
    // modes. Null when the configuration does not fit the layout (errorString() says what);
    // nothing is then written. A group id met twice in a mode is warned about and written.
    std::unique_ptr<QIODevice> write();
    // The uncompressed section in a new memory buffer; null when refused.
    std::unique_ptr<QIODevice> writeCompressedSection();
    // Appends the case-names blocks of every group with cases; false (and nothing
    // written) when refused.
    bool writeCaseNames(QIODevice* device);

    bool read(const QByteArray& data, bool loadParams, bool loadGraph);
    // Validates data (frames, tables, CRCs, section, case blocks, names; with loadGraph
    // also that every mode the image creates has its graph and that names address those
    // modes), then asks
    // checkPassword for each password block. Changes nothing outside this object.
    bool check(const QByteArray& data, bool loadGraph);
    // Applies what check() accepted. Stores the version first (see setVersionStore).
    // Fails only on what the image cannot tell: a refused name or graph, a group missing
    // from a known mode (found before any value is loaded), a group refusing its image.
    bool apply(bool loadParams);

    // Where a read puts the image's version (the controller's record for the channel).
    void setVersionStore(std::function<void(const EQVer&)> store);

    const QByteArray& header() const { return m_header; }
    const QString& password() const { return m_password; }
    bool caseNamesCompressed() const { return m_caseNamesCompressed; }
    const QString& errorString() const { return m_error; }

private:
    ConfigImage describe(bool warnDuplicates) const;
    bool fail(const QString& error);
    bool applyModes();
    bool applyParams();
    void restoreCases();

    std::vector<ConfigFileMode> m_modes;
    QByteArray m_header;
    ConfigFileLoaderActions* m_actions = nullptr;
    QString m_password;
    bool m_caseNamesCompressed = false;
    std::function<void(const EQVer&)> m_versionStore;
    ConfigImageContent m_content;
    bool m_checked = false;
    bool m_loadGraph = false;
    QString m_error;
};
