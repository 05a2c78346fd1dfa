#include "convert/decimal_extended.h"

#include "convert/chars.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace kliche {

namespace {

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::numeric_limits<long double>::min_exponent == -16381,
              "sizes and prices are held in the x87 extended format");

constexpr int kSignificandBits = 64;
constexpr int kExponentBias = 16383;
constexpr std::int64_t kMaxExponent = 16383;        // of the leading bit of the largest value
constexpr std::int64_t kMinNormalExponent = -16382; // of the leading bit of the smallest normal
constexpr std::int64_t kSubnormalUnitExponent = kMinNormalExponent - (kSignificandBits - 1);

// Every value of the format and every midpoint between two neighbours has at most 11,516
// significant decimal digits (an odd 66-bit integer times 5^16446 at the very bottom).
// A text's digits after this many can therefore only tell whether it lies above the
// digits before them, never which side of a midpoint it falls on: one nonzero digit in
// their place rounds the same way as all of them.
constexpr std::size_t kDecisiveDigits = 11600;

// A value of at least 10^4933 is beyond the largest one (1.19e4932); one below 10^-4951
// is less than half the smallest subnormal (3.65e-4951) and rounds to zero.
constexpr std::int64_t kOverflowMagnitude = 4933;
constexpr std::int64_t kZeroMagnitude = -4951;

// An exponent written with more digits than this is beyond every magnitude above anyway;
// saturating keeps the arithmetic on it from wrapping.
constexpr std::int64_t kExponentSaturation = 1'000'000'000'000;

constexpr std::uint32_t kPow10[10] = {1,      10,      100,      1000,      10000,
                                      100000, 1000000, 10000000, 100000000, 1000000000};

// An unsigned integer of any size, 32 bits a limb, least significant first, no zero limb
// at the top (zero has no limbs).
class Natural {
public:
    bool isZero() const { return limbs_.empty(); }

    // this = this × factor + addend
    void mulAdd(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (auto& limb : limbs_) {
            carry += std::uint64_t{limb} * factor;
            limb = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    }

    void mulPow10(std::int64_t exponent) {
        for (; exponent >= 9; exponent -= 9)
            mulAdd(kPow10[9], 0);
        if (exponent > 0) mulAdd(kPow10[exponent], 0);
    }

    void shiftLeft(std::int64_t bits) {
        if (isZero() || bits <= 0) return;
        const auto whole = static_cast<std::size_t>(bits / 32);
        const auto part = static_cast<unsigned>(bits % 32);
        if (part != 0) {
            std::uint32_t carry = 0;
            for (auto& limb : limbs_) {
                const std::uint32_t next = limb >> (32 - part);
                limb = (limb << part) | carry;
                carry = next;
            }
            if (carry != 0) limbs_.push_back(carry);
        }
        limbs_.insert(limbs_.begin(), whole, 0);
    }

    void shiftRightOne() {
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << 31 : 0;
            limbs_[i] = (limbs_[i] >> 1) | high;
        }
        trim();
    }

    // Divides in place by a one-limb divisor and answers the remainder.
    std::uint32_t divideSmall(std::uint32_t divisor) {
        std::uint64_t remainder = 0;
        for (std::size_t i = limbs_.size(); i-- > 0;) {
            const std::uint64_t current = (remainder << 32) | limbs_[i];
            limbs_[i] = static_cast<std::uint32_t>(current / divisor);
            remainder = current % divisor;
        }
        trim();
        return static_cast<std::uint32_t>(remainder);
    }

    // this -= other, where other <= this
    void subtract(const Natural& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t current = std::int64_t{limbs_[i]} - borrow;
            if (i < other.limbs_.size()) current -= other.limbs_[i];
            borrow = current < 0 ? 1 : 0;
            limbs_[i] = static_cast<std::uint32_t>(current + (borrow << 32));
        }
        trim();
    }

    std::int64_t bitLength() const {
        if (isZero()) return 0;
        std::uint32_t top = limbs_.back();
        std::int64_t bits = static_cast<std::int64_t>(limbs_.size() - 1) * 32;
        for (; top != 0; top >>= 1)
            ++bits;
        return bits;
    }

    bool bit(std::int64_t index) const {
        const auto limb = static_cast<std::size_t>(index / 32);
        return limb < limbs_.size() && ((limbs_[limb] >> (index % 32)) & 1U) != 0;
    }

    void setBit(std::int64_t index) {
        const auto limb = static_cast<std::size_t>(index / 32);
        if (limbs_.size() <= limb) limbs_.resize(limb + 1, 0);
        limbs_[limb] |= std::uint32_t{1} << (index % 32);
    }

    // Whether any bit below the given one is set.
    bool anyBitBelow(std::int64_t index) const {
        if (index <= 0) return false;
        const auto whole = static_cast<std::size_t>(index / 32);
        for (std::size_t i = 0; i < whole && i < limbs_.size(); ++i)
            if (limbs_[i] != 0) return true;
        const auto part = static_cast<unsigned>(index % 32);
        return part != 0 && whole < limbs_.size() &&
               (limbs_[whole] & ((std::uint32_t{1} << part) - 1)) != 0;
    }

    friend int compare(const Natural& a, const Natural& b) {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;)
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        return 0;
    }

private:
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0)
            limbs_.pop_back();
    }

    std::vector<std::uint32_t> limbs_;
};

// The exact value (quotient + fraction) × 2^scale, where the quotient has at least
// kSignificandBits + 1 bits and the fraction, in [0, 1), is known only as zero or not.
struct ScaledValue {
    Natural quotient;
    std::int64_t scale = 0;
    bool fractionNonzero = false;
};

// digits × 10^exponent, exactly, with exponent >= 0.
ScaledValue scaleUp(Natural digits, std::int64_t exponent) {
    digits.mulPow10(exponent);
    ScaledValue result;
    const std::int64_t missing = kSignificandBits + 1 - digits.bitLength();
    if (missing > 0) {
        digits.shiftLeft(missing);
        result.scale = -missing;
    }
    result.quotient = std::move(digits);
    return result;
}

// digits / 10^places, with places > 0: a quotient of 66 or 67 bits and whether a
// remainder is left.
ScaledValue scaleDown(Natural digits, std::int64_t places) {
    Natural divisor;
    divisor.mulAdd(0, 1);
    divisor.mulPow10(places);
    // digits / divisor lies in (2^(estimate-1), 2^(estimate+1)); shifting by `shift`
    // puts the quotient in (2^65, 2^67).
    const std::int64_t estimate = digits.bitLength() - divisor.bitLength();
    const std::int64_t shift = kSignificandBits + 2 - estimate;
    ScaledValue result;
    if (places <= 9) {
        // A one-limb divisor: one pass, and a longer quotient does no harm.
        const std::int64_t up = std::max<std::int64_t>(shift, 0);
        digits.shiftLeft(up);
        result.scale = -up;
        result.fractionNonzero = digits.divideSmall(kPow10[places]) != 0;
        result.quotient = std::move(digits);
        return result;
    }
    digits.shiftLeft(shift);
    divisor.shiftLeft(-shift);
    result.scale = -shift;
    // Long division one quotient bit at a time: only 67 bits are wanted, however long
    // the divisor is.
    constexpr std::int64_t kTopBit = kSignificandBits + 2;
    divisor.shiftLeft(kTopBit);
    for (std::int64_t bit = kTopBit; bit >= 0; --bit) {
        if (compare(digits, divisor) >= 0) {
            digits.subtract(divisor);
            result.quotient.setBit(bit);
        }
        divisor.shiftRightOne();
    }
    result.fractionNonzero = !digits.isZero();
    return result;
}

long double assemble(bool negative, std::uint64_t significand, int biasedExponent) {
    // x87 extended in memory: the significand with its explicit leading bit, then the
    // sign and the 15-bit biased exponent, least significant byte first.
    const auto signAndExponent =
        static_cast<std::uint16_t>(biasedExponent | (negative ? 0x8000 : 0));
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &significand, sizeof significand);
    std::memcpy(bytes + sizeof significand, &signAndExponent, sizeof signAndExponent);
    long double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

DecimalConversion roundToExtended(bool negative, const ScaledValue& exact) {
    const Natural& q = exact.quotient;
    const std::int64_t length = q.bitLength();
    const std::int64_t leading = length - 1 + exact.scale; // the exponent of the leading bit

    DecimalConversion result;
    if (leading < kSubnormalUnitExponent - 1) { // below half the smallest subnormal
        result.value = negative ? -0.0L : 0.0L;
        result.range = DecimalRange::underflow;
        return result;
    }
    // Below the normal range the last significand bit has the weight of the smallest
    // subnormal, so fewer bits are kept.
    const std::int64_t kept =
        leading >= kMinNormalExponent ? kSignificandBits : leading - kSubnormalUnitExponent + 1;
    const std::int64_t roundIndex = length - kept - 1; // >= 0: q has more than 64 bits
    std::uint64_t significand = 0;
    for (std::int64_t i = length - 1; i > roundIndex; --i)
        significand = (significand << 1) | (q.bit(i) ? 1U : 0U);
    const bool roundBit = q.bit(roundIndex);
    const bool sticky = exact.fractionNonzero || q.anyBitBelow(roundIndex);
    const bool inexact = roundBit || sticky;

    // x87 tells tininess after rounding: a value just below the smallest normal that
    // rounds up to it at full precision is not tiny.
    bool tiny = leading < kMinNormalExponent;
    if (leading == kMinNormalExponent - 1) {
        std::uint64_t full = 0;
        for (std::int64_t i = length - 1; i >= length - kSignificandBits; --i)
            full = (full << 1) | (q.bit(i) ? 1U : 0U);
        const bool fullRound = q.bit(length - kSignificandBits - 1);
        const bool fullSticky =
            exact.fractionNonzero || q.anyBitBelow(length - kSignificandBits - 1);
        if (fullRound && (fullSticky || (full & 1U) != 0) && full == ~std::uint64_t{0})
            tiny = false;
    }

    std::int64_t unitExponent = leading - kept + 1; // the weight of the significand's last bit
    if (roundBit && (sticky || (significand & 1U) != 0)) {
        ++significand;
        if (kept == kSignificandBits && significand == 0) { // carried out of 64 bits
            significand = std::uint64_t{1} << 63;
            ++unitExponent;
        }
    }

    if (significand == 0) {
        result.value = negative ? -0.0L : 0.0L;
    } else if ((significand >> 63) != 0) {
        const std::int64_t top = unitExponent + kSignificandBits - 1;
        if (top > kMaxExponent) {
            result.value = negative ? -std::numeric_limits<long double>::infinity()
                                    : std::numeric_limits<long double>::infinity();
            result.range = DecimalRange::overflow;
            return result;
        }
        result.value = assemble(negative, significand, static_cast<int>(top + kExponentBias));
    } else {
        result.value = assemble(negative, significand, 0); // subnormal
    }
    if (tiny && inexact) result.range = DecimalRange::underflow;
    return result;
}

} // namespace

std::optional<DecimalConversion> decimalToExtended(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    const bool negative = i < n && text[i] == '-';
    if (negative) ++i;

    // The value is digits × 10^exponent. Zeros after the last nonzero digit are held back
    // (pendingZeros) so that a long tail of them costs nothing.
    Natural digits;
    std::size_t digitCount = 0; // significant digits taken into `digits`
    std::int64_t exponent = 0;
    std::size_t pendingZeros = 0;
    bool droppedNonzero = false;
    std::uint32_t chunk = 0; // digits not yet in `digits`, at most 9 of them
    int chunkDigits = 0;
    auto take = [&](std::uint32_t digit) {
        chunk = chunk * 10 + digit;
        if (++chunkDigits == 9) {
            digits.mulAdd(kPow10[9], chunk);
            chunk = 0;
            chunkDigits = 0;
        }
        ++digitCount;
    };
    auto readDigit = [&](std::uint32_t digit, bool fractional) {
        if (fractional) --exponent;
        if (digitCount == 0 && digit == 0) return; // a leading zero
        if (digitCount + pendingZeros + 1 > kDecisiveDigits) {
            ++exponent; // past the decisive digits, it is only seen
            droppedNonzero = droppedNonzero || digit != 0;
        } else if (digit == 0) {
            ++pendingZeros;
            ++exponent;
        } else {
            exponent -= static_cast<std::int64_t>(pendingZeros);
            for (; pendingZeros > 0; --pendingZeros)
                take(0);
            take(digit);
        }
    };

    bool anyDigit = false;
    for (; i < n && chars::isDigit(text[i]); ++i) {
        readDigit(static_cast<std::uint32_t>(chars::digitValue(text[i])), false);
        anyDigit = true;
    }
    if (i < n && text[i] == '.') {
        for (++i; i < n && chars::isDigit(text[i]); ++i) {
            readDigit(static_cast<std::uint32_t>(chars::digitValue(text[i])), true);
            anyDigit = true;
        }
    }
    if (!anyDigit) return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negativeExponent = i < n && text[i] == '-';
        if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
        if (i == n || !chars::isDigit(text[i])) return std::nullopt;
        std::int64_t written = 0;
        for (; i < n && chars::isDigit(text[i]); ++i)
            written = std::min(kExponentSaturation, written * 10 + chars::digitValue(text[i]));
        exponent += negativeExponent ? -written : written;
    }
    if (i != n) return std::nullopt;

    if (droppedNonzero) {
        // One more digit 1 stands for the dropped ones: above the kept digits, below the
        // next string of them. It comes after the zeros held back.
        exponent -= static_cast<std::int64_t>(pendingZeros);
        for (; pendingZeros > 0; --pendingZeros)
            take(0);
        take(1);
        --exponent;
    }
    if (chunkDigits > 0) digits.mulAdd(kPow10[chunkDigits], chunk);

    DecimalConversion result;
    if (digits.isZero()) {
        result.value = negative ? -0.0L : 0.0L;
        return result;
    }
    // The value lies in [10^(magnitude-1), 10^magnitude).
    const std::int64_t magnitude = exponent + static_cast<std::int64_t>(digitCount);
    if (magnitude > kOverflowMagnitude) {
        result.value = negative ? -std::numeric_limits<long double>::infinity()
                                : std::numeric_limits<long double>::infinity();
        result.range = DecimalRange::overflow;
        return result;
    }
    if (magnitude <= kZeroMagnitude) {
        result.value = negative ? -0.0L : 0.0L;
        result.range = DecimalRange::underflow;
        return result;
    }
    return roundToExtended(negative, exponent >= 0 ? scaleUp(std::move(digits), exponent)
                                                   : scaleDown(std::move(digits), -exponent));
}

} // namespace kliche
