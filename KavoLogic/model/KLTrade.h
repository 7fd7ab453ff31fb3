#pragma once
// A fill of today's or an earlier trading day, and the base of an order (KLOrder).

#include "model/KLStock.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <memory>

class KLTrade;
using KLTradeRef = std::shared_ptr<KLTrade>;

class KLTrade : public KLStock, public std::enable_shared_from_this<KLTrade> {
public:
    KLTrade() = default;

    uint64_t orderID() const { return orderID_; }
    void setOrderID(uint64_t v) { orderID_ = v; }
    QString brokerName() const { return brokerName_; }
    void setBrokerName(const QString& v) { brokerName_ = v; }
    uint64_t tradeID() const { return tradeID_; }
    void setTradeID(uint64_t v) { tradeID_ = v; }
    // The counterparty broker number as decimal text.
    QString brokerID() const { return brokerID_; }
    void setBrokerID(const QString& v) { brokerID_ = v; }
    uint64_t quantity() const { return quantity_; }
    void setQuantity(uint64_t v) { quantity_ = v; }
    // UTC; invalid when none.
    QDateTime date() const { return date_; }
    void setDate(const QDateTime& v) { date_ = v; }
    bool isSell() const { return isSell_; }
    void setIsSell(bool v) { isSell_ = v; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool v) { enabled_ = v; }

    // "卖出" for a sell, "买入" for a buy, translated.
    QString directionString() const;
    // The quantity as kvString text on the matching side, empty on the other.
    QString sellQuantity() const;
    QString buyQuantity() const;

    // -1, 0 or 1 by date, oldest first (Asc) or newest first (Desc); an invalid date sorts first.
    int compareDateAsc(const KLTrade& other) const;
    int compareDateDesc(const KLTrade& other) const;

    // Another KLTrade with the same tradeID.
    bool isEqual(const KLStock* other) const override;
    // tradeID.
    size_t hash() const { return static_cast<size_t>(tradeID_); }

protected:
    KLStockRef newInstance() const override;

private:
    uint64_t orderID_ = 0;
    QString brokerName_;
    uint64_t tradeID_ = 0;
    QString brokerID_;
    uint64_t quantity_ = 0;
    QDateTime date_;
    bool isSell_ = false;
    bool enabled_ = false;
};

Q_DECLARE_METATYPE(KLTradeRef)
