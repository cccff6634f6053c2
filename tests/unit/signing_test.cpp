#include "name_of.hpp"
#include "simulator/signing.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace
{

using namespace simulator;

TEST(Signing, KnowsDigests)
{
    EXPECT_EQ(digest_name("TPM_ALG_SHA_384"), "sha384");
    EXPECT_EQ(digest_name("SHA-256"), "sha256");
    EXPECT_EQ(digest_name("MD5"), "");
    EXPECT_EQ(digest_name(""), "");
}

TEST(Signing, DoesNotKnowOtherAlgorithms)
{
    EXPECT_EQ(find_signing_algorithm(""), nullptr);
    EXPECT_EQ(find_signing_algorithm("ecdsa-p384"), nullptr);
}

struct AlgorithmCase
{
    std::string name;
    std::string algorithm;
    std::size_t bytes;
};

std::ostream& operator<<(std::ostream& out, const AlgorithmCase& algorithm)
{
    return out << algorithm.algorithm;
}

class SigningWith : public testing::TestWithParam<AlgorithmCase>
{
};

TEST_P(SigningWith, GivesASignatureOfTheRightSize)
{
    const SigningAlgorithm* algorithm = find_signing_algorithm(GetParam().algorithm);
    ASSERT_NE(algorithm, nullptr);
    EXPECT_EQ(algorithm->bytes, GetParam().bytes);
    const Signing signing{algorithm, "TPM_ALG_SHA_384", "1.2", {}};
    const auto signature = sign(signing, Bytes(100, 0x5a));
    ASSERT_TRUE(signature.has_value());
    EXPECT_EQ(signature->size(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Made, SigningWith,
                         testing::Values(AlgorithmCase{"P256", "ECDSA-P256", 64},
                                         AlgorithmCase{"P384", "TPM_ALG_ECDSA_ECC_NIST_P384", 96},
                                         AlgorithmCase{"P521", "ECDSA-P521", 132},
                                         AlgorithmCase{"RSA2048", "RSA-2048", 256},
                                         AlgorithmCase{"PSS2048", "TPM_ALG_RSAPSS_2048", 256},
                                         AlgorithmCase{"ED25519", "ED25519", 64},
                                         AlgorithmCase{"ED448", "ED448", 114}),
                         name_of);

std::string complaint_with_key(const std::string& algorithm, const std::string& key)
{
    testing::internal::CaptureStderr();
    const Signing signing{find_signing_algorithm(algorithm), "TPM_ALG_SHA_384", "1.2", key};
    EXPECT_FALSE(sign(signing, Bytes(100, 0x5a)).has_value());
    return testing::internal::GetCapturedStderr();
}

TEST(Signing, FailsWithAKeyThatIsNone)
{
    const std::string expected = "spdm-simulator: no ED25519 signature: the key cannot be read";
    EXPECT_EQ(complaint_with_key("ED25519", "no key").substr(0, expected.size()), expected);
}

TEST(Signing, AsksNobodyForAPassphrase)
{
    const std::string expected = "spdm-simulator: no ED25519 signature: the key cannot be read";
    const std::string encrypted = R"(-----BEGIN ENCRYPTED PRIVATE KEY-----
MIGbMFcGCSqGSIb3DQEFDTBKMCkGCSqGSIb3DQEFDDAcBAhchQcSHwXR8gICCAAw
DAYIKoZIhvcNAgkFADAdBglghkgBZQMEAQIEECGCIgnwKHZGewWIxV5UW5cEQJ25
sa5n60J1klO3yLAdamJWnnT1AFRI2uI1z1IoqFgKTE6NpitLwobxkLZNI2p4WsLo
NFJ4O7Dml77mAIQpfPk=
-----END ENCRYPTED PRIVATE KEY-----
)";
    EXPECT_EQ(complaint_with_key("ED25519", encrypted).substr(0, expected.size()), expected);
}

TEST(Signing, FailsWithAKeyForAnotherAlgorithm)
{
    const std::string p256 = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgOPHEG9EFtSO2Zb/C
AapjifsTqSmzzGCqGPlsABe6FHShRANCAAQqjqDWqBUkOidgvM3hM2wErqYU9gA1
LMGSG0k+K3esk9HBxbZf9GvYF1ZxTc+naiQd02qzQRTnM7TLuFIHxC2s
-----END PRIVATE KEY-----
)";
    for (const char* algorithm : {"ECDSA-P384", "RSA-2048", "ED25519"})
    {
        EXPECT_EQ(complaint_with_key(algorithm, p256),
                  std::string("spdm-simulator: no ") + algorithm +
                      " signature: the key is for another algorithm\n");
    }
}

TEST(Signing, WithAGivenKeyIsThatOfTheKey)
{
    const std::string ed25519 = R"(-----BEGIN PRIVATE KEY-----
MC4CAQAwBQYDK2VwBCIEIHKWGCpGccVvzg/mRavu2LwCVjnomgaHJcSLy7XonZw9
-----END PRIVATE KEY-----
)";
    const Signing signing{find_signing_algorithm("ED25519"), "TPM_ALG_SHA_384", "1.2", ed25519};
    const Bytes expected{0x30, 0x3f, 0x82, 0xa7, 0x1e, 0xa4, 0xde, 0xed, 0xc8, 0x74, 0xd8,
                         0x22, 0x07, 0x31, 0x03, 0x06, 0x33, 0x58, 0xf9, 0x54, 0xdc, 0x15,
                         0x94, 0x23, 0xcd, 0xd9, 0xfb, 0xdf, 0xdf, 0xfe, 0x0a, 0xf5, 0xa1,
                         0xa6, 0xfd, 0x1a, 0x45, 0x2f, 0x18, 0x95, 0x80, 0x70, 0x54, 0x31,
                         0xe4, 0x39, 0x83, 0xc7, 0x87, 0x92, 0xd0, 0x36, 0x6b, 0x92, 0x8c,
                         0x2a, 0x15, 0x21, 0x7f, 0x8a, 0x43, 0x61, 0xba, 0x05};
    EXPECT_EQ(sign(signing, {'a', 'b', 'c'}), expected);
}

} // namespace
