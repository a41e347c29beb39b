// PCX decoding follows.
