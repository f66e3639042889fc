"""Gives a PC the H.264 codecs of dlls/h264.cpp. Without them it has no encoder, and Wine's own decoder."""

ENCODER_CLASS = "6ca50344-051a-4ded-9779-a43305165e35"
DECODER_CLASS = "62ce7e72-4c71-4d20-b15d-452831a87d9d"


def install_encoder(pc):
    pc.register_com_class(ENCODER_CLASS, "h264.dll")


def install_decoder(pc):
    pc.register_com_class(DECODER_CLASS, "h264.dll")
