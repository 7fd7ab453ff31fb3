#pragma once
// The trade-server connection: the session (login, keep-alive, key update, logout, tips, order
// error pushes, the server's error table), password changes and numbered settings, and the
// command → decoder table for every reply and push the trade server sends.
//
// Each concern lives in its own file: KLTradeSocket.cpp (identity and dispatch), KLTradeSession.cpp,
// KLTradeSettings.cpp.

#include "net/KLSocket.h"
#include "trade/KLErrorTable.h"

#include <QMap>
#include <QString>

#include <cstdint>

class KLTradeSocket : public KLSocket {
public:
    KLTradeSocket(AsyncSocketDelegate* delegate, KLQueue* delegateQueue);

    void connect() override;
    void decode(kv_packer* packer) override;

    // Session.
    void sessionLoginWithUsername(const QString& login, const QString& password);
    void login() override;
    void logout();
    void keepAlive() override;
    void keepAliveDecode(kv_packer* packer) override;
    void keyUpdate() override;
    void keyUpdateDecode(kv_packer* packer) override;
    void tipList() {}
    void tipMarkID(uint32_t tip, int32_t status);
    QString errorMessageForCode(uint8_t code) const;
    void initDefaultSettings();

    // Passwords and settings.
    void sessionChangePasswordFrom(const QString& oldPassword, const QString& newPassword, bool tradding);
    void sessionSettingsUpload(const QMap<uint16_t, qint64>& settings);
    void sessionSettingsDownload();

    QString loginName() const { return login_; }
    QString password() const { return password_; }
    const KLErrorCodes& errorCodes() const { return errorCodes_; }
    static QString errorTablePath();

    // Reply and push decoders, reached through decode().
    void sessionLoginDecode(kv_packer* packer);
    void tipListDecode(kv_packer* packer);
    void tipMarkDecode(kv_packer* packer);
    void errorMessageDecode(kv_packer* packer);
    void sessionChangePasswordDecode(kv_packer* packer);
    void sessionSettingsUploadDecode(kv_packer* packer);
    void sessionSettingsDownloadDecode(kv_packer* packer);
    void sessionSettingsPushDecode(kv_packer* packer);

private:
    void settingsListDecode(util_byteios& reader);
    void installErrorTable(const QByteArray& compressed, uint32_t uncompressedSize);

    QString login_;
    QString password_;
    QString newPassword_;
    QString newTradingPassword_;
    KLErrorCodes errorCodes_;
};
