/*
 * Keeps volumeABRate in step with volumeBuy, guarding against division by zero.
 */
#include "model/KLBondSimple.h"

void KLBondSimple::setVolumeBuy(uint64_t v) {
    volumeBuy_ = v;
    volumeABRate_ = volumeBuy_ == 0 ? 0.0f : static_cast<float>(volumeAsk_) / static_cast<float>(volumeBuy_);
}
