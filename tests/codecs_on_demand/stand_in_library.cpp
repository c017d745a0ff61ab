// A library by a codec library's name that holds none of its entries.
