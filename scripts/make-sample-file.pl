#!/usr/bin/perl
# Writes SIZE bytes of seeded synthetic data that gzip compresses to about a
# third, like an executable: blocks of random bytes between blocks of text.
# The same size and seed always give the same bytes.
# Usage: make-sample-file.pl SIZE SEED OUTPUT
use strict;
use warnings;

my ($size, $seed, $output) = @ARGV;
die "usage: $0 SIZE SEED OUTPUT\n" unless defined $output;

# A small linear congruential generator: Perl's own rand differs between builds.
my $state = $seed & 0xFFFFFFFF;
sub next_random {
    $state = (1103515245 * $state + 12345) & 0x7FFFFFFF;
    return $state >> 8;
}

my @words = qw(device sample channel buffer window report driver status value measure
               config display export import signal record error timer serial port);
open(my $out, '>:raw', $output) or die "cannot write $output: $!\n";
my $written = 0;
while ($written < $size) {
    my $block = '';
    if (next_random() % 100 < 24) {
        $block .= chr(next_random() & 0xFF) for 1 .. 4096;
    } else {
        $block .= $words[next_random() % @words] . ' ' while length($block) < 4096;
    }
    $block = substr($block, 0, $size - $written) if $written + length($block) > $size;
    print $out $block;
    $written += length($block);
}
close($out) or die "cannot write $output: $!\n";
