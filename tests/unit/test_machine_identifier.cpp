/*
 * Checks that the machine identifier is exactly sixteen lowercase hex characters and that a second
 * call returns the same text.
 */
#include "support/KLMachineIdentifier.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(MachineIdentifier, StableSixteenHexCharacters) {
    const QString id = KLMachineIdentifier();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(id).hasMatch())
        << id.toStdString();
    EXPECT_EQ(KLMachineIdentifier(), id);
}
