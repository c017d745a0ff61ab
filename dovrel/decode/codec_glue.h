#pragma once
// Steps that hand data to the CCITT, JPEG, JBIG2 and JPEG 2000 codecs. A
// codec not built yet answers CODEC_ERR_UNSUPPORTED (5) and leaves the
// output as the dispatcher left it.

#include "decode/codec_dispatch.h"

int DecodeCcittData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec);
int EncodeCcittData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec);
int DecodeDctData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec);
int EncodeDctData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec);
int DecodeJbig2Data(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec);
int DecodeJpxData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec);
int EncodeJpxData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec);
