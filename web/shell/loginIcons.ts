// The sign-in form's icons, apart from the shell's table so that the form loads only these.
import closeCircle from '@iconify-icons/solar/close-circle-linear'
import eye from '@iconify-icons/solar/eye-linear'
import eyeClosed from '@iconify-icons/solar/eye-closed-linear'
import lock from '@iconify-icons/solar/lock-keyhole-linear'
import user from '@iconify-icons/solar/user-linear'

export const loginIcons = { closeCircle, eye, eyeClosed, lock, user } as const
